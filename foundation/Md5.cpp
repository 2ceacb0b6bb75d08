#include "foundation/Md5.h"

#include "foundation/Utf8Path.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Md5Digest.h"

#include <cstdint>
#include <fstream>

namespace pelto {

namespace {

// Size of a regular file; -1 for anything else, whose size says nothing of its content.
int64_t RegularFileSize(const std::string& FileName) {
    const platform::TEntryInfo entry = platform::EntryAt(FileName, true);
    return entry.Kind == platform::TEntryKind::File ? entry.Size : -1;
}

} // namespace

std::string HashStreamMD5(std::istream& Stream) {
    platform::TMd5Digest md5;
    if (!md5.Ready())
        return {};
    char buffer[65536];
    while (Stream) {
        Stream.read(buffer, sizeof buffer);
        const std::streamsize got = Stream.gcount();
        if (got > 0 && !md5.Update(buffer, static_cast<size_t>(got)))
            return {};
    }
    if (Stream.bad())
        return {};
    unsigned char digest[platform::TMd5Digest::Size];
    if (!md5.Finish(digest))
        return {};
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 0x0F];
    }
    return text;
}

std::string HashFileMD5(const std::string& FileName) {
    // A pipe or a device would never end (or never open).
    if (RegularFileSize(FileName) < 0)
        return {};
    std::ifstream file(PathFromUtf8(FileName), std::ios::binary);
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
    // Both digests are written in the same case.
    return HashFileMD5(FileName1).compare(HashFileMD5(FileName2));
}

} // namespace pelto
