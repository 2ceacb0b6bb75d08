#include "device/platform/RemovableMedia.h"

#include "device/platform/CriticalErrorsWindows.h"
#include "device/platform/DrivePlaceWindows.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

namespace pelto::platform {
namespace {

// The roots of the drives Windows counts as removable, in drive order ("E:\").
std::vector<std::string> RemovableRoots() {
    std::vector<std::string> roots;
    const DWORD drives = ::GetLogicalDrives();
    for (int index = 0; index < 26; ++index) {
        if (!(drives & (1u << index)))
            continue;
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + index), L':', L'\\', 0};
        if (::GetDriveTypeW(root) == DRIVE_REMOVABLE)
            roots.push_back(std::string{static_cast<char>('A' + index), ':', '\\'});
    }
    return roots;
}

// The root of the volume that holds Path (a drive root or a folder on one), with its
// trailing backslash; empty when there is none.
std::wstring VolumeRootOf(const std::string& Path) {
    if (Path.empty())
        return {};
    const std::filesystem::path path = PlacePath(Path);
    wchar_t root[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(path.c_str(), root, MAX_PATH))
        return {};
    return root;
}

} // namespace

std::vector<std::string> ListRemovableMountPoints() {
    TNoCriticalErrorDialogs quiet;
    return RemovableRoots();
}

// Windows mounts media itself: nothing is ever mounted here.
bool MayMountHere(const TUnmountedDevice& /*Device*/, const std::string& /*MountPoint*/) {
    return false;
}

std::vector<std::string> ListWatchedMountPoints(const std::vector<std::string>& Folders,
                                                bool SystemMedia) {
    std::vector<std::string> result;
    if (SystemMedia)
        for (const std::string& root : ListRemovableMountPoints())
            if (VolumeAnswers(root))
                result.push_back(root);
    for (const std::string& folder : Folders)
        if (std::find(result.begin(), result.end(), folder) == result.end() &&
            VolumeAnswers(folder))
            result.push_back(folder);
    return result;
}

bool VolumeAnswers(const std::string& Root) {
    TNoCriticalErrorDialogs quiet;
    const std::wstring root = VolumeRootOf(Root);
    if (root.empty())
        return false;
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    return ::GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                                   fileSystem, MAX_PATH + 1) != 0;
}

std::optional<TMediumId> MediumIdOf(const std::string& Root) {
    if (Root.empty())
        return std::nullopt;
    TNoCriticalErrorDialogs quiet;
    const std::filesystem::path path = PlacePath(Root);
    // A folder is opened only with this flag; nothing is read or locked.
    HANDLE folder =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(folder, &info) != 0;
    ::CloseHandle(folder);
    if (!known)
        return std::nullopt;
    // Another medium in the same drive has another serial; another folder another index.
    return TMediumId{info.dwVolumeSerialNumber,
                     (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace pelto::platform
