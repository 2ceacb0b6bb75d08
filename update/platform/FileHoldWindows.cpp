// The hold is a lock on one byte far beyond any file's end: Windows locks are binding on
// reads and writes of the bytes they cover, so the file's own bytes stay free for the
// holder's writes, and every process that takes holds the same way finds this one taken.
// The file is opened sharing everything, so that the holder may write, rename and remove
// it while holding; the system lets go of the lock when the process ends.
#include "update/platform/FileHold.h"

#include "foundation/Utf8Path.h"

#include <windows.h>

namespace pelto::platform {
namespace {

// Renames by the holder before we got the hold can happen only so often.
constexpr int TakeAttempts = 8;
// The locked byte: past the end of every file there is.
constexpr DWORD LockOffsetLow = 0xFFFFFFFE;
constexpr DWORD LockOffsetHigh = 0x7FFFFFFF;

HANDLE Open(const std::wstring& Path, DWORD Access, DWORD Disposition) {
    // The name itself, not what a link or junction there points to.
    return CreateFileW(Path.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, Disposition, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool IsPlainFile(HANDLE Handle, BY_HANDLE_FILE_INFORMATION& Info) {
    return GetFileInformationByHandle(Handle, &Info) &&
           !(Info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// Whether Path still names the file that Held is.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& Held, const std::wstring& Path) {
    const HANDLE named = Open(Path, 0, OPEN_EXISTING);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool same = GetFileInformationByHandle(named, &info) &&
                      info.dwVolumeSerialNumber == Held.dwVolumeSerialNumber &&
                      info.nFileIndexHigh == Held.nFileIndexHigh &&
                      info.nFileIndexLow == Held.nFileIndexLow;
    CloseHandle(named);
    return same;
}

} // namespace

bool TFileHold::TryTake(const std::string& Path) {
    Release();
    const std::wstring path = PathFromUtf8(Path).wstring();
    for (int attempt = 0; attempt < TakeAttempts; ++attempt) {
        const HANDLE handle = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        BY_HANDLE_FILE_INFORMATION info{};
        OVERLAPPED at{};
        at.Offset = LockOffsetLow;
        at.OffsetHigh = LockOffsetHigh;
        if (!IsPlainFile(handle, info) ||
            !LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                        &at)) {
            CloseHandle(handle);
            return false;
        }
        if (SameFile(info, path)) {
            FHandle = reinterpret_cast<intptr_t>(handle);
            return true;
        }
        CloseHandle(handle); // renamed or removed by the holder we waited behind: the name anew
    }
    return false;
}

void TFileHold::Release() noexcept {
    if (FHandle >= 0)
        CloseHandle(reinterpret_cast<HANDLE>(FHandle));
    FHandle = -1;
}

} // namespace pelto::platform
