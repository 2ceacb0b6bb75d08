/*
 * Opens, possibly rotates, writes and closes the log within each call, so no descriptor outlives
 * it. O_APPEND puts each write at the current end, even with several processes writing.
 */
#include "foundation/platform/LogFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto::platform {
namespace {

// Whether the file open as Fd is still the one named Path: another process may have
// rotated it since it was opened.
bool StillNamed(int Fd, const std::string& Path) {
    struct stat open {
    }, named{};
    // Inode numbers are unique only within a device, so both must match.
    return ::fstat(Fd, &open) == 0 && ::stat(Path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool WriteAll(int Fd, std::string_view Data) {
    while (!Data.empty()) {
        const ssize_t written = ::write(Fd, Data.data(), Data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // write may take only part of the data; the loop goes on with the rest.
        Data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

int OpenForAppend(const std::string& Path) {
    return ::open(Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

} // namespace

void AppendToLogFile(const std::string& Path, std::string_view Text, uint64_t MaxSize,
                     const std::string& OlderPath) {
    int fd = OpenForAppend(Path);
    if (fd < 0)
        return;
    struct stat file {};
    // With MaxSize 1000 and 900 bytes present, 100 more still fit and 101 rotate. If another
    // process has rotated already, Text goes into the renamed file that fd still refers to.
    if (::fstat(fd, &file) == 0 && file.st_size > 0 &&
        static_cast<uint64_t>(file.st_size) + Text.size() > MaxSize && StillNamed(fd, Path)) {
        ::close(fd);
        ::rename(Path.c_str(), OlderPath.c_str());
        fd = OpenForAppend(Path);
        if (fd < 0)
            return;
    }
    WriteAll(fd, Text);
    ::close(fd);
}

} // namespace pelto::platform
