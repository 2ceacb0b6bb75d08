#include "foundation/Md5.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <openssl/evp.h>
#include <strings.h>
#include <sys/stat.h>

namespace pelto {

namespace {

// Size of a regular file; -1 for anything else, whose size says nothing of its content.
int64_t RegularFileSize(const std::string& FileName) {
    struct stat st {};
    if (::stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

} // namespace

std::string HashStreamMD5(std::istream& Stream) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        return {};
    char buffer[65536];
    while (Stream) {
        Stream.read(buffer, sizeof buffer);
        const std::streamsize got = Stream.gcount();
        if (got > 0 && EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(got)) != 1)
            return {};
    }
    if (Stream.bad())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
    }
    return text;
}

std::string HashFileMD5(const std::string& FileName) {
    // A pipe or a device would never end (or never open).
    if (RegularFileSize(FileName) < 0)
        return {};
    std::ifstream file(FileName, std::ios::binary);
    if (!file.is_open())
        return {};
    return HashStreamMD5(file);
}

int CompareFilesByHash(const std::string& FileName1, const std::string& FileName2) {
    // Files of different lengths differ: a huge one must not be read to learn that.
    const int64_t size1 = RegularFileSize(FileName1);
    const int64_t size2 = RegularFileSize(FileName2);
    if (size1 >= 0 && size2 >= 0 && size1 != size2)
        return size1 < size2 ? -1 : 1;
    return ::strcasecmp(HashFileMD5(FileName1).c_str(), HashFileMD5(FileName2).c_str());
}

} // namespace pelto
