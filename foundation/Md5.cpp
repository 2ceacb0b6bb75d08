#include "foundation/Md5.h"

#include <fstream>
#include <memory>
#include <openssl/evp.h>
#include <strings.h>

namespace pelto {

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
    std::ifstream file(FileName, std::ios::binary);
    if (!file.is_open())
        return {};
    return HashStreamMD5(file);
}

int CompareFilesByHash(const std::string& FileName1, const std::string& FileName2) {
    return ::strcasecmp(HashFileMD5(FileName1).c_str(), HashFileMD5(FileName2).c_str());
}

} // namespace pelto
