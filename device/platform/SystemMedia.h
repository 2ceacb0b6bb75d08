#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelto::platform {

// A block device by its number.
struct TDeviceNumber {
    unsigned Major = 0;
    unsigned Minor = 0;
    bool operator==(const TDeviceNumber&) const = default;
};

// What the system tells of one block device. Every field may be unknown (false, empty):
// without udev or udisks2 nothing but the kernel's name is known.
struct TBlockFacts {
    std::string Name;          // the kernel's name: mmcblk0p1, sdb1, loop0
    bool Removable = false;    // its disk says so
    bool Usb = false;          // it sits on the USB bus
    bool MarkedSystem = false; // udisks2 counts it as the machine's own (HintSystem)
    TDeviceNumber Disk;        // the whole disk it is on (itself when it is one)
};

// Where the rule reads the system: the texts of /proc/self/mountinfo and /etc/fstab, the
// facts of a device (asked only for the mounts that are left to decide), and the device an
// fstab entry names (UUID=..., /dev/sda2; nullopt when none is found).
struct TMediaSources {
    std::string MountTable;
    std::string Fstab;
    std::function<TBlockFacts(TDeviceNumber)> Facts;
    std::function<std::optional<TDeviceNumber>(const std::string& Spec)> DeviceOfSpec;
};

// The mount points, in mount order and without trailing '/', of the mounted file systems
// that may be a medium a user plugged in: every file system of a block device, except the
// machine's own (the root file system and the rest of its device, /boot, the entries of
// fstab, what udisks2 marks as system) and optical discs. An fstab entry that is mounted
// only by hand (noauto) on a removable or USB device is a medium too. Whether a medium is a
// Pelto is for its content to say.
std::vector<std::string> SelectMediaMountPoints(const TMediaSources& Sources);

// A block device that is not mounted, as udev describes it.
struct TUnmountedDevice {
    std::string Name; // the kernel's name: sdb1, mmcblk0p1, loop0
    TDeviceNumber Number;
    TDeviceNumber Disk;  // the whole disk it is a partition of (itself when it is one)
    std::string FsUsage; // "filesystem", "crypto", "raid", "other"; empty when unknown
    std::string FsType;  // vfat, exfat, ext4, swap, iso9660
    std::string Label;   // the file system's label, as the medium tells it
};

// Whether a medium mounted at MountPoint would be taken for one by SelectMediaMountPoints
// (the same exclusions: root and the rest of its disk, fstab, udisks2's system devices,
// optical discs), and it is a file system that is neither mounted nor in use as swap
// (Swaps: the text of /proc/swaps). Decides whether a station may mount it there.
bool MayMountMedium(const TUnmountedDevice& Device, const std::string& MountPoint,
                    const TMediaSources& Sources, const std::string& Swaps);

// Every mount point of a mount table, in mount order and without trailing '/'.
std::vector<std::string> MountPointsInTable(const std::string& MountTable);

// The file system type of the last mount of Device in a mount table (vfat, fuseblk,
// fuse.fusefat); nullopt when it is not mounted.
std::optional<std::string> MountTypeOf(const std::string& MountTable, TDeviceNumber Device);

} // namespace pelto::platform
