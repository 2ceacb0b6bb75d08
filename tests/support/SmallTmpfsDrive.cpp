/*
 * Mounts a tmpfs over the drive folder and uses up its bytes or its entries with filler files.
 * Both fill methods measure with statvfs, write fillers, then measure again and throw when the
 * target was missed. They act on whatever file system holds Path(), so call them after Mounted()
 * has returned true.
 */
#include "tests/support/SmallTmpfsDrive.h"

#include "tests/support/ImageDrive.h"

#include <algorithm>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pelto::test {

SmallTmpfsDrive::SmallTmpfsDrive(int64_t Size, int64_t Entries)
    : FMount(ScopedMount::Tmpfs(Path(), Size, Entries)) {}

void SmallTmpfsDrive::LeaveNoFreeEntries() const {
    struct statvfs info {};
    // Asks for the free count before each file. With Entries 4 on a fresh volume the root takes
    // one, and filler-0 to filler-2 take the rest.
    for (int i = 0; ::statvfs(Path().c_str(), &info) == 0 && info.f_ffree > 0; ++i) {
        const std::string filler = Path() + "/filler-" + std::to_string(i);
        const int handle = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (handle < 0)
            throw std::runtime_error("cannot create " + filler);
        ::close(handle);
    }
    if (info.f_ffree != 0)
        throw std::runtime_error("the drive's entries did not fill");
}

std::string SmallTmpfsDrive::SkipReason() const {
    return "mounting a small tmpfs needs root";
}

std::map<std::string, std::string> SmallTmpfsDrive::Contents() const {
    return FolderContents(Path());
}

int64_t SmallTmpfsDrive::FreeBytes() const {
    struct statvfs info {};
    if (::statvfs(Path().c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

void SmallTmpfsDrive::LeaveFree(int64_t Bytes) const {
    // tmpfs hands out whole pages, so Bytes has to be a multiple of the page size. With pages of
    // 4096 and 1048576 bytes free, 4096 is reached after 255 blocks, while 1000 would end at 0 and
    // throw.
    const int64_t fill = FreeBytes() - Bytes;
    if (fill < 0)
        throw std::runtime_error("the drive has less free space than asked for");
    const std::string filler = Path() + "/filler.bin";
    const int handle = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (handle < 0)
        throw std::runtime_error("cannot create " + filler);
    // Written, not truncated: a sparse file would take no room.
    const std::string block(4096, 'f');
    int64_t left = fill;
    while (left > 0) {
        const ssize_t wrote =
            ::write(handle, block.data(), static_cast<size_t>(std::min<int64_t>(left, 4096)));
        if (wrote <= 0)
            break;
        left -= wrote;
    }
    ::close(handle);
    if (FreeBytes() != Bytes)
        throw std::runtime_error("the drive did not fill as asked");
}

} // namespace pelto::test
