/*
 * Serves exact reads at any offset from one descriptor, held from construction to destruction; a
 * failed open shows only as IsOpen() false and failing reads.
 */
#include "device/LocalFileSource.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto {

TLocalFileSource::TLocalFileSource(const std::string& FileName) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int handle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return;
    struct stat info {};
    // Tested on the open handle, not the path, so the file checked is the file read.
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        return;
    }
    FHandle = handle;
}

TLocalFileSource::~TLocalFileSource() {
    if (FHandle >= 0)
        ::close(FHandle);
}

bool TLocalFileSource::ReadAt(uint64_t Offset, void* Buffer, size_t Length) {
    if (FHandle < 0)
        return false;
    constexpr auto MaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    // Subtracting avoids the wrap that Offset + Length could suffer.
    if (Offset > MaxOffset || Length > MaxOffset - Offset)
        return false;
    auto* out = static_cast<char*>(Buffer);
    while (Length > 0) {
        const ssize_t got = ::pread(FHandle, out, Length, static_cast<off_t>(Offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file: 4 bytes asked at offset 8 of a 10-byte file give 2, then 0,
        // hence false.
        if (got <= 0)
            return false;
        out += got;
        Offset += static_cast<uint64_t>(got);
        Length -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace pelto
