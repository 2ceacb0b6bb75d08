#include "foundation/platform/Md5Digest.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>

namespace pelto::platform {
namespace {

bool Succeeded(NTSTATUS Status) {
    return Status >= 0;
}

// Opened once and kept for the program's life: every digest of any thread shares it.
BCRYPT_ALG_HANDLE Provider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        return Succeeded(BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0))
                   ? opened
                   : nullptr;
    }();
    return provider;
}

} // namespace

// Each digest keeps its own object memory (BCrypt allocates it when none is given).
struct TMd5Digest::TState {
    BCRYPT_HASH_HANDLE Hash = nullptr;
};

void TMd5Digest::TFree::operator()(TState* State) const {
    if (State->Hash)
        BCryptDestroyHash(State->Hash);
    delete State;
}

TMd5Digest::TMd5Digest() {
    const BCRYPT_ALG_HANDLE provider = Provider();
    if (!provider)
        return;
    FState.reset(new TState);
    if (!Succeeded(BCryptCreateHash(provider, &FState->Hash, nullptr, 0, nullptr, 0, 0)))
        FState.reset();
}

TMd5Digest::~TMd5Digest() = default;

bool TMd5Digest::Update(const void* Data, size_t Length) {
    if (!FState)
        return false;
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(Data));
    // BCrypt takes at most a ULONG a call.
    while (Length > 0) {
        const ULONG piece = Length > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(Length);
        if (!Succeeded(BCryptHashData(FState->Hash, bytes, piece, 0)))
            return false;
        bytes += piece;
        Length -= piece;
    }
    return true;
}

bool TMd5Digest::Finish(unsigned char (&Digest)[Size]) {
    return FState && Succeeded(BCryptFinishHash(FState->Hash, Digest, Size, 0));
}

} // namespace pelto::platform
