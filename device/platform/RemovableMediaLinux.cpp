/*
 * Supplies the rules for removable media with this machine's data: the mount table, fstab and
 * swaps as text, device facts from sysfs and udisks2, and the devices that fstab entries name.
 * MachineSources bundles these, and the public functions pass the bundle on and filter the answer.
 * Nothing is kept between calls, so each one sees the system as it is then.
 */
#include "device/platform/RemovableMedia.h"

#include "device/platform/SystemMedia.h"
#include "device/platform/UdisksHints.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace pelto::platform {
namespace {

// A file that cannot be opened gives an empty text, which the parsers read as a table without
// entries.
std::string FileText(const std::string& Path) {
    std::ifstream file(Path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Read from sysfs, which is there with or without udev.
TBlockFacts SysfsFacts(TDeviceNumber Device) {
    TBlockFacts facts;
    std::error_code error;
    // The entry is a link into the device tree. Resolved, 8:17 may end in
    // .../usb1/.../block/sdb/sdb1, which yields both the name sdb1 and the USB bus.
    const fs::path device = fs::canonical("/sys/dev/block/" + std::to_string(Device.Major) + ":" +
                                              std::to_string(Device.Minor),
                                          error);
    if (error)
        return facts;
    facts.Name = device.filename().string();
    facts.Usb = device.string().find("/usb") != std::string::npos;
    // A partition's "removable" flag sits on its disk.
    const fs::path disk = fs::exists(device / "partition", error) ? device.parent_path() : device;
    std::string removable;
    std::ifstream(disk / "removable") >> removable;
    facts.Removable = removable == "1";
    char colon = 0;
    // The file reads like "8:16"; for the partition 8:17 that is the number of its whole disk.
    std::ifstream(disk / "dev") >> facts.Disk.Major >> colon >> facts.Disk.Minor;
    return facts;
}

// Turns UUID="12AB" into /dev/disk/by-uuid/12AB and follows that link to the block device. Sources
// outside /dev/, such as tmpfs or a network share, have no device number to compare and give
// nullopt.
std::optional<TDeviceNumber> DeviceOfFstabSpec(const std::string& Spec) {
    std::string path = Spec;
    static const std::pair<const char*, const char*> tags[] = {
        {"UUID=", "/dev/disk/by-uuid/"},
        {"LABEL=", "/dev/disk/by-label/"},
        {"PARTUUID=", "/dev/disk/by-partuuid/"},
        {"PARTLABEL=", "/dev/disk/by-partlabel/"}};
    for (const auto& [tag, folder] : tags) {
        if (Spec.starts_with(tag)) {
            std::string value = Spec.substr(std::string_view(tag).size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            path = folder + value;
        }
    }
    struct stat info {};
    if (!path.starts_with("/dev/") || ::stat(path.c_str(), &info) != 0 || !S_ISBLK(info.st_mode))
        return std::nullopt;
    return TDeviceNumber{major(info.st_rdev), minor(info.st_rdev)};
}

// The Facts function keeps a reference to Udisks, so that object must outlive the returned
// sources.
TMediaSources MachineSources(TUdisksHints& Udisks) {
    return {FileText("/proc/self/mountinfo"), FileText("/etc/fstab"),
            [&Udisks](TDeviceNumber Device) {
                TBlockFacts facts = SysfsFacts(Device);
                // Needs the name found in sysfs; with an empty one udisks2 is not asked and the
                // answer is false.
                facts.MarkedSystem = Udisks.MarkedSystem(facts.Name);
                return facts;
            },
            DeviceOfFstabSpec};
}

} // namespace

bool MayMountHere(const TUnmountedDevice& Device, const std::string& MountPoint) {
    TUdisksHints udisks;
    return MayMountMedium(Device, MountPoint, MachineSources(udisks), FileText("/proc/swaps"));
}

std::vector<std::string> ListRemovableMountPoints() {
    return ListWatchedMountPoints({}, true);
}

std::vector<std::string> ListWatchedMountPoints(const std::vector<std::string>& Folders,
                                                bool SystemMedia) {
    // One reading serves both the choice of media and the walk below, so a mount made in between
    // cannot make them disagree.
    const std::string mountTable = FileText("/proc/self/mountinfo");
    std::vector<std::string> media;
    if (SystemMedia) {
        TUdisksHints udisks;
        TMediaSources sources = MachineSources(udisks);
        sources.MountTable = mountTable;
        media = SelectMediaMountPoints(sources);
    }
    // In mount order: the media, and the named folders where something is mounted.
    std::vector<std::string> result;
    // A point mounted over twice appears twice here; callers that count must remove duplicates.
    for (const std::string& point : MountPointsInTable(mountTable))
        if (std::find(media.begin(), media.end(), point) != media.end() ||
            std::find(Folders.begin(), Folders.end(), point) != Folders.end())
            result.push_back(point);
    return result;
}

// Compare the ids taken before and after to notice that a path now leads to something else.
std::optional<TMediumId> MediumIdOf(const std::string& Root) {
    struct stat info {};
    if (Root.empty() || ::stat(Root.c_str(), &info) != 0)
        return std::nullopt;
    // A bind mount shares its source's device number: the folder's inode tells them apart.
    return TMediumId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// A folder on which nothing is mounted answers too, for the file system that holds it; MediumIdOf
// tells the two apart.
bool VolumeAnswers(const std::string& Root) {
    struct statvfs info {};
    return !Root.empty() && ::statvfs(Root.c_str(), &info) == 0;
}

} // namespace pelto::platform
