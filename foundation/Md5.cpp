#include "foundation/Md5.h"
#include "foundation/Sha256.h"

#include "foundation/Utf8Path.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/SystemLibrary.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <openssl/evp.h>

namespace pelto {

namespace {

// Size of a regular file; -1 for anything else, whose size says nothing of its content.
int64_t RegularFileSize(const std::string& FileName) {
    const platform::TEntryInfo entry = platform::EntryAt(FileName, true);
    return entry.Kind == platform::TEntryKind::File ? entry.Size : -1;
}

// libcrypto's digest functions, loaded with the first checksum: the programs' start has no
// use for the library and its size.
struct TDigest {
    decltype(&EVP_MD_CTX_new) CtxNew = nullptr;
    decltype(&EVP_MD_CTX_free) CtxFree = nullptr;
    decltype(&EVP_md5) Md5 = nullptr;
    decltype(&EVP_sha256) Sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) Init = nullptr;
    decltype(&EVP_DigestUpdate) Update = nullptr;
    decltype(&EVP_DigestFinal_ex) Final = nullptr;
};

template <class TFunction> bool Bind(void* Library, const char* Name, TFunction& Function) {
    Function =
        reinterpret_cast<TFunction>(platform::LibrarySymbol(Library, PELTO_CRYPTO_SONAME, Name));
    return Function != nullptr;
}

// Null when libcrypto or one of the functions is missing.
const TDigest* Digest() {
    static TDigest digest;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = platform::OpenSystemLibrary(PELTO_CRYPTO_SONAME);
        loaded = library && Bind(library, "EVP_MD_CTX_new", digest.CtxNew) &&
                 Bind(library, "EVP_MD_CTX_free", digest.CtxFree) &&
                 Bind(library, "EVP_md5", digest.Md5) &&
                 Bind(library, "EVP_sha256", digest.Sha256) &&
                 Bind(library, "EVP_DigestInit_ex", digest.Init) &&
                 Bind(library, "EVP_DigestUpdate", digest.Update) &&
                 Bind(library, "EVP_DigestFinal_ex", digest.Final);
    });
    return loaded ? &digest : nullptr;
}

// The digest of the stream from its position on, in hex digits of one case; empty on failure.
std::string HashStream(std::istream& Stream, decltype(&EVP_md5) TDigest::*Algorithm,
                       const char* Hex) {
    const TDigest* evp = Digest();
    if (!evp)
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(evp->CtxFree)> ctx(evp->CtxNew(), evp->CtxFree);
    if (!ctx || evp->Init(ctx.get(), (evp->*Algorithm)(), nullptr) != 1)
        return {};
    char buffer[65536];
    while (Stream) {
        Stream.read(buffer, sizeof buffer);
        const std::streamsize got = Stream.gcount();
        if (got > 0 && evp->Update(ctx.get(), buffer, static_cast<size_t>(got)) != 1)
            return {};
    }
    if (Stream.bad())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (evp->Final(ctx.get(), digest, &length) != 1)
        return {};
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += Hex[digest[i] >> 4];
        text += Hex[digest[i] & 0x0F];
    }
    return text;
}

std::string HashFile(const std::string& FileName,
                     std::string (*StreamDigest)(std::istream& Stream)) {
    // A pipe or a device would never end (or never open).
    if (RegularFileSize(FileName) < 0)
        return {};
    std::ifstream file(PathFromUtf8(FileName), std::ios::binary);
    if (!file.is_open())
        return {};
    return StreamDigest(file);
}

} // namespace

std::string HashStreamMD5(std::istream& Stream) {
    return HashStream(Stream, &TDigest::Md5, "0123456789ABCDEF");
}

std::string HashFileMD5(const std::string& FileName) {
    return HashFile(FileName, HashStreamMD5);
}

std::string HashStreamSHA256(std::istream& Stream) {
    return HashStream(Stream, &TDigest::Sha256, "0123456789abcdef");
}

std::string HashFileSHA256(const std::string& FileName) {
    return HashFile(FileName, HashStreamSHA256);
}

int CompareFilesByHash(const std::string& FileName1, const std::string& FileName2) {
    // Files of different lengths differ: a huge one must not be read to learn that.
    const int64_t size1 = RegularFileSize(FileName1);
    const int64_t size2 = RegularFileSize(FileName2);
    if (size1 >= 0 && size2 >= 0 && size1 != size2)
        return size1 < size2 ? -1 : 1;
    // Both digests are written in the same case.
    return HashFileMD5(FileName1).compare(HashFileMD5(FileName2));
}

} // namespace pelto
