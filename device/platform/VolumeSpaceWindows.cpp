/*
 * Answers how much a program may write to the volume that holds a path, its cluster size and, on
 * FAT, its file size limit. Only a failed query of the free space gives no answer at all. The
 * later queries need the volume's root, and each that fails leaves its fields at their defaults.
 */
#include "device/platform/VolumeSpace.h"

#include "device/platform/CriticalErrorsWindows.h"
#include "device/platform/DrivePlaceWindows.h"

#include <windows.h>

#include <filesystem>
#include <string_view>

namespace pelto::platform {
namespace {

// FAT keeps a file's size in 32 bits; exFAT and NTFS set no limit that matters here.
constexpr int64_t FatMaxFileSize = 0xFFFFFFFFLL;

bool IsFatName(std::wstring_view Name) {
    return Name == L"FAT" || Name == L"FAT32" || Name == L"FAT12" || Name == L"FAT16";
}

} // namespace

std::optional<TVolumeSpace> QueryVolumeSpace(const std::string& Path) {
    if (Path.empty())
        return std::nullopt;
    TNoCriticalErrorDialogs quiet;
    const std::filesystem::path path = PlacePath(Path);
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    TVolumeSpace space;
    // The bytes open to the calling user, which a disk quota can make fewer than the volume has
    // free.
    space.Free = static_cast<int64_t>(available.QuadPart);
    wchar_t root[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(path.c_str(), root, MAX_PATH))
        return space;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    // One operand is widened first, so the product is formed in 64 bits: 8 sectors of 512 bytes
    // give 4096.
    if (::GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        space.BlockSize = static_cast<int64_t>(sectorsPerCluster) * bytesPerSector;
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                                MAX_PATH + 1) &&
        IsFatName(fileSystem)) {
        space.MaxFileSize = FatMaxFileSize;
        space.Kind = "FAT";
    }
    return space;
}

} // namespace pelto::platform
