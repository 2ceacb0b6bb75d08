#include "foundation/Md5.h"
#include "foundation/Sha256.h"

#include "foundation/Utf8Path.h"
#include "foundation/platform/Digest.h"
#include "foundation/platform/FileSystem.h"

#include <cstdint>
#include <fstream>

namespace pelto {

namespace {

// Size of a regular file; -1 for anything else, whose size says nothing of its content.
int64_t RegularFileSize(const std::string& FileName) {
    const platform::TEntryInfo entry = platform::EntryAt(FileName, true);
    return entry.Kind == platform::TEntryKind::File ? entry.Size : -1;
}

// The digest of the stream from its position on, in hex digits of one case; empty on failure.
std::string HashStream(std::istream& Stream, platform::TDigestKind Kind, const char* Hex) {
    platform::TDigest digest(Kind);
    if (!digest.Ready())
        return {};
    char buffer[65536];
    while (Stream) {
        Stream.read(buffer, sizeof buffer);
        const std::streamsize got = Stream.gcount();
        if (got > 0 && !digest.Update(buffer, static_cast<size_t>(got)))
            return {};
    }
    if (Stream.bad())
        return {};
    std::string text;
    for (const char byte : digest.Finish()) {
        const auto value = static_cast<unsigned char>(byte);
        text += Hex[value >> 4];
        text += Hex[value & 0x0F];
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
    return HashStream(Stream, platform::TDigestKind::Md5, "0123456789ABCDEF");
}

std::string HashFileMD5(const std::string& FileName) {
    return HashFile(FileName, HashStreamMD5);
}

std::string HashStreamSHA256(std::istream& Stream) {
    return HashStream(Stream, platform::TDigestKind::Sha256, "0123456789abcdef");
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
