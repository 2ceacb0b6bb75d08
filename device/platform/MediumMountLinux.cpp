#include "device/platform/MediumMount.h"

#include "device/platform/UdisksHints.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pelto::platform {
namespace {

constexpr const char* SafeOptions = "nosuid,nodev,noexec";

// The kernel's names of block devices: letters, digits, '-', '_' and '.', never a path.
bool PlainName(const std::string& Name) {
    if (Name.empty() || Name == "." || Name == "..")
        return false;
    for (const char c : Name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

// File systems without owners of their own: the files are this program's, so that it can
// write them without being root.
bool WithoutOwners(const std::string& Type) {
    return Type == "vfat" || Type == "msdos" || Type == "exfat" || Type == "ntfs3" ||
           Type == "ntfs";
}

// Whether the kernel still lists a mount at Point. The table writes blanks, newlines and
// backslashes as \ooo: its points are compared decoded, as a label made them.
bool MountedAt(const std::string& Point) {
    std::ifstream file("/proc/self/mountinfo");
    std::ostringstream table;
    table << file.rdbuf();
    const std::vector<std::string> points = MountPointsInTable(table.str());
    return std::find(points.begin(), points.end(), Point) != points.end();
}

std::string Reason(int Error) {
    return std::strerror(Error);
}

} // namespace

std::optional<TMountedMedium> MountMedium(const TUnmountedDevice& Device, const std::string& Folder,
                                          std::string& Error) {
    // The name becomes part of both the mount folder and the /dev path, so one holding a slash, or
    // "..", must be stopped before either is built.
    if (!PlainName(Device.Name)) {
        Error = "not a device name: " + Device.Name;
        return std::nullopt;
    }
    TUdisksHints udisks;
    if (udisks.Running()) {
        const std::string point = udisks.Mount(Device.Name, SafeOptions, Error);
        if (!point.empty())
            return TMountedMedium{Device.Name, point, true};
        // Only where udisks2 may not mount for this user (no polkit rule grants it) does the
        // program mount the medium itself.
        if (!Error.starts_with("org.freedesktop.UDisks2.Error.NotAuthorized"))
            return std::nullopt;
        // Kept as a prefix, so that if the direct mount fails too, the caller reads both reasons.
        Error = "udisks2: " + Error + "; ";
    } else {
        Error.clear();
    }
    const std::string point = Folder + "/" + Device.Name;
    // A folder that is already there is fine, such as one left by an earlier run.
    if (::mkdir(Folder.c_str(), 0755) != 0 && errno != EEXIST) {
        Error += Folder + ": " + Reason(errno);
        return std::nullopt;
    }
    if (::mkdir(point.c_str(), 0700) != 0 && errno != EEXIST) {
        Error += point + ": " + Reason(errno);
        return std::nullopt;
    }
    std::string data;
    // For user 1000 with group 1000 this gives "uid=1000,gid=1000". Other file systems keep their
    // own owners and get no such options.
    if (WithoutOwners(Device.FsType))
        data = "uid=" + std::to_string(::geteuid()) + ",gid=" + std::to_string(::getegid());
    const std::string node = "/dev/" + Device.Name;
    if (::mount(node.c_str(), point.c_str(), Device.FsType.c_str(),
                MS_NOSUID | MS_NODEV | MS_NOEXEC, data.empty() ? nullptr : data.c_str()) != 0) {
        // The text is built before rmdir runs, since rmdir may change errno.
        Error += "mount " + node + " (" + Device.FsType + "): " + Reason(errno);
        ::rmdir(point.c_str());
        return std::nullopt;
    }
    // Drops the udisks2 refusal noted above, as the mount has succeeded after all.
    Error.clear();
    return TMountedMedium{Device.Name, point, false};
}

bool UnmountMedium(const TMountedMedium& Medium, bool Pulled, std::string& Error) {
    if (Pulled && !Medium.ByUdisks && MountedAt(Medium.MountPoint) &&
        ::umount2(Medium.MountPoint.c_str(), MNT_DETACH | UMOUNT_NOFOLLOW) != 0) {
        Error = "umount " + Medium.MountPoint + ": " + Reason(errno);
        return false;
    }
    if (Pulled || !MountedAt(Medium.MountPoint)) {
        if (!Medium.ByUdisks)
            ::rmdir(Medium.MountPoint.c_str());
        return true;
    }
    // What the medium's file system still holds in memory goes now, before it is let go.
    const int root = ::open(Medium.MountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root >= 0) {
        if (::syncfs(root) != 0)
            Error = "syncfs: " + Reason(errno) + "; ";
        ::close(root);
    }
    if (Medium.ByUdisks) {
        TUdisksHints udisks;
        std::string refused;
        if (!udisks.Unmount(Medium.Name, refused)) {
            Error += "udisks2: " + refused;
            return false;
        }
    } else if (::umount2(Medium.MountPoint.c_str(), UMOUNT_NOFOLLOW) != 0) {
        Error += "umount " + Medium.MountPoint + ": " + Reason(errno);
        return false;
    }
    // Only the kernel's own table says that the card may go.
    if (MountedAt(Medium.MountPoint)) {
        Error += "still mounted at " + Medium.MountPoint;
        return false;
    }
    if (!Medium.ByUdisks)
        ::rmdir(Medium.MountPoint.c_str());
    Error.clear();
    return true;
}

} // namespace pelto::platform
