/*
 * Tells how much room a volume has and whether its files are limited in size. The numbers come
 * from statvfs; a separate FAT test, first by file system magic and then by mount table, adds the
 * limit and the name.
 */
#include "device/platform/VolumeSpace.h"

#include "device/platform/SystemMedia.h"

#include <fstream>
#include <linux/magic.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace pelto::platform {
namespace {

// FAT keeps a file's size in 32 bits.
constexpr int64_t FatMaxFileSize = 0xFFFFFFFFLL;

// FAT through the kernel, or through a FUSE driver that the mount table names.
bool IsFat(const std::string& Path) {
    struct statfs info {};
    if (::statfs(Path.c_str(), &info) == 0 && info.f_type == MSDOS_SUPER_MAGIC)
        return true;
    // A FUSE mount reports FUSE's own magic whatever it holds, so the mount is looked up by the
    // device number of Path.
    struct stat file {};
    if (::stat(Path.c_str(), &file) != 0)
        return false;
    std::ifstream table("/proc/self/mountinfo");
    std::ostringstream text;
    text << table.rdbuf();
    const std::string type =
        MountTypeOf(text.str(), {major(file.st_dev), minor(file.st_dev)}).value_or("");
    return type == "vfat" || type == "msdos" || type == "fuse.fusefat";
}

} // namespace

std::optional<TVolumeSpace> QueryVolumeSpace(const std::string& Path) {
    struct statvfs info {};
    if (Path.empty() || ::statvfs(Path.c_str(), &info) != 0)
        return std::nullopt;
    TVolumeSpace space;
    // f_bavail leaves out blocks reserved for root and counts in f_frsize units: 1000 blocks of
    // 4096 give 4096000 bytes.
    if (info.f_blocks > 0)
        space.Free = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
    space.BlockSize = static_cast<int64_t>(info.f_frsize);
    if (IsFat(Path)) {
        space.MaxFileSize = FatMaxFileSize;
        space.Kind = "FAT";
    }
    return space;
}

} // namespace pelto::platform
