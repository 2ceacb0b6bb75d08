/*
 * Computes MD5 or SHA-256 with BCrypt. The constructor takes a provider shared by the whole
 * process and creates a hash object of its own on it; Update feeds that object and Finish reads
 * the result out. A null FState marks a digest that could not be set up, and Update and Finish
 * then fail at once.
 */
#include "foundation/platform/Digest.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>

namespace pelto::platform {
namespace {

// NTSTATUS warnings and errors have the top bit set, so they are negative.
bool Succeeded(NTSTATUS Status) {
    return Status >= 0;
}

BCRYPT_ALG_HANDLE Open(LPCWSTR Algorithm) {
    BCRYPT_ALG_HANDLE opened = nullptr;
    return Succeeded(BCryptOpenAlgorithmProvider(&opened, Algorithm, nullptr, 0)) ? opened
                                                                                  : nullptr;
}

// Opened once and kept for the program's life: every digest of any thread shares it.
BCRYPT_ALG_HANDLE Provider(TDigestKind Kind) {
    // Both providers are opened on the first call, whichever Kind it asks for; one that fails to
    // open stays null from then on.
    static const BCRYPT_ALG_HANDLE md5 = Open(BCRYPT_MD5_ALGORITHM);
    static const BCRYPT_ALG_HANDLE sha256 = Open(BCRYPT_SHA256_ALGORITHM);
    return Kind == TDigestKind::Sha256 ? sha256 : md5;
}

} // namespace

// Each digest keeps its own object memory (BCrypt allocates it when none is given).
struct TDigest::TState {
    BCRYPT_HASH_HANDLE Hash = nullptr;
    ULONG Length = 0;
};

void TDigest::TFree::operator()(TState* State) const {
    // Null when the constructor failed before the hash was made.
    if (State->Hash)
        BCryptDestroyHash(State->Hash);
    delete State;
}

TDigest::TDigest(TDigestKind Kind) {
    const BCRYPT_ALG_HANDLE provider = Provider(Kind);
    if (!provider)
        return;
    FState.reset(new TState);
    ULONG written = 0;
    // If either call fails, reset frees the state and Ready reports false.
    if (!Succeeded(BCryptGetProperty(provider, BCRYPT_HASH_LENGTH,
                                     reinterpret_cast<PUCHAR>(&FState->Length),
                                     sizeof FState->Length, &written, 0)) ||
        !Succeeded(BCryptCreateHash(provider, &FState->Hash, nullptr, 0, nullptr, 0, 0)))
        FState.reset();
}

TDigest::~TDigest() = default;

bool TDigest::Update(const void* Data, size_t Length) {
    if (!FState)
        return false;
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(Data));
    // BCrypt takes at most a ULONG a call.
    while (Length > 0) {
        // On 64-bit Windows, 5368709120 bytes go in as 4294967295 and then 1073741825.
        const ULONG piece = Length > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(Length);
        if (!Succeeded(BCryptHashData(FState->Hash, bytes, piece, 0)))
            return false;
        bytes += piece;
        Length -= piece;
    }
    return true;
}

std::string TDigest::Finish() {
    if (!FState)
        return {};
    std::string digest(FState->Length, '\0');
    if (!Succeeded(BCryptFinishHash(FState->Hash, reinterpret_cast<PUCHAR>(digest.data()),
                                    FState->Length, 0)))
        return {};
    return digest;
}

} // namespace pelto::platform
