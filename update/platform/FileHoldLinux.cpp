#include "update/platform/FileHold.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto::platform {
namespace {

// Renames by the holder before we got the hold can happen only so often.
constexpr int TakeAttempts = 8;

bool SameFile(int Handle, const std::string& Path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(Handle, &held) == 0 && ::lstat(Path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

bool TFileHold::TryTake(const std::string& Path) {
    Release();
    for (int attempt = 0; attempt < TakeAttempts; ++attempt) {
        const int handle = ::open(Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (handle < 0)
            return false;
        struct stat st {};
        if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(handle);
            return false;
        }
        int locked;
        do {
            locked = ::flock(handle, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            ::close(handle);
            return false;
        }
        if (SameFile(handle, Path)) {
            FHandle = handle;
            return true;
        }
        ::close(handle); // renamed or removed by the holder we waited behind: the name anew
    }
    return false;
}

void TFileHold::Release() noexcept {
    if (FHandle >= 0)
        ::close(static_cast<int>(FHandle));
    FHandle = -1;
}

} // namespace pelto::platform
