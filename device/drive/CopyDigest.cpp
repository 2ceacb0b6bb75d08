#include "device/drive/CopyDigest.h"

namespace pelto {

TCopyDigest::TCopyDigest() : FState(XXH3_createState()) {
    if (FState)
        XXH3_128bits_reset(FState);
    FWorker = std::thread([this] { Work(); });
}

TCopyDigest::~TCopyDigest() {
    {
        std::unique_lock guard(FLock);
        FChanged.wait(guard, [this] { return FData == nullptr; });
        FStop = true;
    }
    FChanged.notify_all();
    FWorker.join();
    XXH3_freeState(FState);
}

void TCopyDigest::Work() {
    std::unique_lock guard(FLock);
    for (;;) {
        FChanged.wait(guard, [this] { return FStop || FData != nullptr; });
        if (FData == nullptr)
            return;
        const char* data = FData;
        const size_t length = FLength;
        guard.unlock();
        if (FState)
            XXH3_128bits_update(FState, data, length);
        guard.lock();
        FData = nullptr;
        FChanged.notify_all();
    }
}

void TCopyDigest::Begin(const char* Data, size_t Length) {
    {
        std::unique_lock guard(FLock);
        FChanged.wait(guard, [this] { return FData == nullptr; });
        FData = Data;
        FLength = Length;
    }
    FChanged.notify_all();
}

void TCopyDigest::Wait() {
    std::unique_lock guard(FLock);
    FChanged.wait(guard, [this] { return FData == nullptr; });
}

std::optional<XXH128_hash_t> TCopyDigest::Final() {
    Wait();
    if (!FState)
        return std::nullopt;
    return XXH3_128bits_digest(FState);
}

bool SameDigest(const std::optional<XXH128_hash_t>& One,
                const std::optional<XXH128_hash_t>& Other) {
    return One && Other && XXH128_isEqual(*One, *Other);
}

} // namespace pelto
