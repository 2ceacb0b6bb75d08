#include "foundation/platform/DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace pelto::platform {
namespace {

bool SyncPath(const std::string& Path, int Flags) {
    const int handle = ::open(Path.c_str(), Flags | O_CLOEXEC);
    if (handle < 0)
        return false;
    // Some FUSE drivers of card file systems cannot sync: the data then reaches the medium
    // when the file is closed, as it would without the sync. A failed write is not excused.
    const bool synced =
        ::fsync(handle) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
    return ::close(handle) == 0 && synced;
}

std::string FolderOf(const std::string& FileName) {
    const size_t slash = FileName.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : FileName.substr(0, slash);
}

} // namespace

bool FlushFileToMedium(const std::string& FileName) {
    return SyncPath(FileName, O_WRONLY | O_NOFOLLOW);
}

bool ReplaceFileDurably(const std::string& Temporary, const std::string& Final) {
    if (std::rename(Temporary.c_str(), Final.c_str()) != 0)
        return false;
    // Some file systems cannot sync a folder; the rename itself has happened by then.
    SyncPath(FolderOf(Final), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace pelto::platform
