/*
 * Opens a regular file in two checks, by name before the open and by descriptor after it, and
 * takes the size from the second. FHandle is set only once both have passed, so a failed Open
 * leaves the object closed. Read moves the descriptor's position, while ReadAt uses pread and
 * leaves it alone.
 */
#include "foundation/platform/ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto::platform {
namespace {

int Fd(intptr_t Handle) {
    return static_cast<int>(Handle);
}

} // namespace

TReadOnlyFile::~TReadOnlyFile() {
    if (FHandle >= 0)
        ::close(Fd(FHandle));
}

TOpenResult TReadOnlyFile::Open(const std::string& FileName) {
    // Opening again drops the earlier file first, even if the new one is then refused.
    if (FHandle >= 0)
        ::close(Fd(FHandle));
    FHandle = -1;
    FSize = 0;
    // Opening some devices has effects of its own: they are refused before any open.
    struct stat info {};
    // A failed stat is not reported here; the open below fails or succeeds on its own and its
    // errno picks the result.
    if (::stat(FileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return TOpenResult::NotRegular;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int handle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return errno == ENOENT || errno == ENOTDIR ? TOpenResult::Missing : TOpenResult::Unreadable;
    // The name may have changed hands since it was looked at.
    const bool examined = ::fstat(handle, &info) == 0;
    if (!examined || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(handle);
        // The descriptor is not yet in FHandle, so it had to be closed by hand above.
        return examined ? TOpenResult::NotRegular : TOpenResult::Unreadable;
    }
    FHandle = handle;
    FSize = static_cast<uint64_t>(info.st_size);
    return TOpenResult::Opened;
}

int64_t TReadOnlyFile::Read(void* Buffer, size_t Length) {
    if (FHandle < 0)
        return -1;
    // A signal that interrupts read before any data arrives is no failure, so the call is
    // repeated.
    for (;;) {
        const ssize_t got = ::read(Fd(FHandle), Buffer, Length);
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 ? -1 : static_cast<int64_t>(got);
    }
}

bool TReadOnlyFile::ReadAt(uint64_t Offset, void* Buffer, size_t Length) {
    if (FHandle < 0)
        return false;
    constexpr auto MaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    // Testing Offset first keeps the subtraction from wrapping, and the sum is never formed, so it
    // cannot overflow.
    if (Offset > MaxOffset || Length > MaxOffset - Offset)
        return false;
    auto* out = static_cast<char*>(Buffer);
    while (Length > 0) {
        const ssize_t got = ::pread(Fd(FHandle), out, Length, static_cast<off_t>(Offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before Length bytes were there; the buffer may then be partly
        // filled.
        if (got <= 0)
            return false;
        out += got;
        Offset += static_cast<uint64_t>(got);
        Length -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace pelto::platform
