#include "settings/platform/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pelto::platform {
namespace {

bool WriteAll(int Fd, std::string_view Content) {
    while (!Content.empty()) {
        const ssize_t written = ::write(Fd, Content.data(), Content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        Content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string FolderOf(const std::string& FileName) {
    const auto slash = FileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : FileName.substr(0, slash);
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncFolder(const std::string& Folder) {
    const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool ReplaceFileContents(const std::string& FileName, std::string_view Content) {
    std::string temp = FileName + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create " + temp);

    // Keep the permissions of the file being replaced, read from the entry itself: a link
    // in its place must not lend it its target's mode (0666 of /dev/null, set-uid bits).
    // The rename replaces the link, not its target.
    struct stat old {};
    const mode_t mode =
        ::lstat(FileName.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 0777) : 0600;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, Content) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.c_str(), FileName.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(FolderOf(FileName));
    return true;
}

} // namespace pelto::platform
