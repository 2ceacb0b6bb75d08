/*
 * Computes MD5 with libcrypto functions looked up at run time, so the program is not linked
 * against the library. The first digest fills a table shared by all; each object then pairs it
 * with a context of its own in FState. An empty FState means no digest is available, and Update
 * and Finish then answer false.
 */
#include "foundation/platform/Md5Digest.h"

#include "foundation/platform/SystemLibrary.h"

#include <mutex>
#include <openssl/evp.h>

namespace pelto::platform {
namespace {

// libcrypto's digest functions, loaded with the first checksum: the programs' start has no
// use for the library and its size.
struct TFunctions {
    // decltype takes the exact signature from the header without referring to the function itself,
    // which would need linking.
    decltype(&EVP_MD_CTX_new) CtxNew = nullptr;
    decltype(&EVP_MD_CTX_free) CtxFree = nullptr;
    decltype(&EVP_md5) Md5 = nullptr;
    decltype(&EVP_DigestInit_ex) Init = nullptr;
    decltype(&EVP_DigestUpdate) Update = nullptr;
    decltype(&EVP_DigestFinal_ex) Final = nullptr;
};

template <class TFunction> bool Bind(void* Library, const char* Name, TFunction& Function) {
    Function = reinterpret_cast<TFunction>(LibrarySymbol(Library, PELTO_CRYPTO_SONAME, Name));
    return Function != nullptr;
}

// Null when libcrypto or one of the functions is missing.
const TFunctions* Functions() {
    static TFunctions functions;
    static bool loaded = false;
    static std::once_flag once;
    // Digests starting at once on several threads wait here until the table is complete. A failed
    // load is not tried again, and a partly filled table is never handed out.
    std::call_once(once, [] {
        void* library = OpenSystemLibrary(PELTO_CRYPTO_SONAME);
        loaded = library && Bind(library, "EVP_MD_CTX_new", functions.CtxNew) &&
                 Bind(library, "EVP_MD_CTX_free", functions.CtxFree) &&
                 Bind(library, "EVP_md5", functions.Md5) &&
                 Bind(library, "EVP_DigestInit_ex", functions.Init) &&
                 Bind(library, "EVP_DigestUpdate", functions.Update) &&
                 Bind(library, "EVP_DigestFinal_ex", functions.Final);
    });
    return loaded ? &functions : nullptr;
}

} // namespace

struct TMd5Digest::TState {
    const TFunctions* Evp;
    EVP_MD_CTX* Context;
};

void TMd5Digest::TFree::operator()(TState* State) const {
    // The context goes first, as it is reached through State.
    State->Evp->CtxFree(State->Context);
    delete State;
}

TMd5Digest::TMd5Digest() {
    const TFunctions* evp = Functions();
    if (!evp)
        return;
    EVP_MD_CTX* context = evp->CtxNew();
    if (!context)
        return;
    // FState owns the context before Init runs, so the reset after a failure frees it through
    // TFree.
    FState.reset(new TState{evp, context});
    if (evp->Init(context, evp->Md5(), nullptr) != 1)
        FState.reset();
}

TMd5Digest::~TMd5Digest() = default;

bool TMd5Digest::Update(const void* Data, size_t Length) {
    return FState && FState->Evp->Update(FState->Context, Data, Length) == 1;
}

bool TMd5Digest::Finish(unsigned char (&Digest)[Size]) {
    if (!FState)
        return false;
    // Sized for the longest digest the library knows; Digest is written only once the length has
    // proved to be 16.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (FState->Evp->Final(FState->Context, digest, &length) != 1 || length != Size)
        return false;
    for (size_t i = 0; i < Size; ++i)
        Digest[i] = digest[i];
    return true;
}

} // namespace pelto::platform
