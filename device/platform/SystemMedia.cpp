#include "device/platform/SystemMedia.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace pelto::platform {
namespace {

// mountinfo and fstab escape blanks, tabs, newlines and backslashes as \ooo (one byte, so
// at most \377); any other backslash is the name's own, the last character included.
std::string Unescaped(const std::string& Field) {
    auto octal = [&](size_t at) { return Field[at] >= '0' && Field[at] <= '7'; };
    std::string out;
    for (size_t i = 0; i < Field.size(); ++i) {
        if (Field[i] == '\\' && i + 3 < Field.size() && Field[i + 1] <= '3' && octal(i + 1) &&
            octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>(std::stoi(Field.substr(i + 1, 3), nullptr, 8));
            i += 3;
            continue;
        }
        out += Field[i];
    }
    return out;
}

// Brings paths to one spelling, since they are compared as strings; the root "/" is left whole.
std::string WithoutTrailingSlash(std::string Path) {
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    return Path;
}

struct TMount {
    TDeviceNumber Device;
    std::string Root; // the folder of its file system that is mounted
    std::string MountPoint;
    std::string Type;
};

// id parent major:minor root mount-point options [optional fields] - type source ...
std::optional<TMount> ParseMountLine(const std::string& Line) {
    std::istringstream fields(Line);
    std::string id, parent, number, root, mountPoint, word;
    if (!(fields >> id >> parent >> number >> root >> mountPoint))
        return std::nullopt;
    TMount mount;
    char end = 0;
    // The extra %c catches trailing characters: "8:17" converts two values, "8:17x" three and is
    // refused.
    if (std::sscanf(number.c_str(), "%u:%u%c", &mount.Device.Major, &mount.Device.Minor, &end) != 2)
        return std::nullopt;
    // The number of optional fields varies, so the type can be found only by looking for the lone
    // "-".
    while (fields >> word && word != "-") {
    }
    if (word != "-" || !(fields >> mount.Type))
        return std::nullopt;
    // Unescaped after splitting: a blank restored earlier would have cut the path in two.
    mount.Root = Unescaped(root);
    mount.MountPoint = WithoutTrailingSlash(Unescaped(mountPoint));
    return mount;
}

// Lines that do not parse are dropped; the rest keep their order, on which the callers rely.
std::vector<TMount> ParseMountTable(const std::string& Text) {
    std::vector<TMount> mounts;
    std::istringstream lines(Text);
    for (std::string line; std::getline(lines, line);)
        if (std::optional<TMount> mount = ParseMountLine(line))
            mounts.push_back(std::move(*mount));
    return mounts;
}

struct TFstabEntry {
    std::string Spec;
    std::string MountPoint;
    bool NoAuto = false;
};

std::vector<TFstabEntry> ParseFstab(const std::string& Text) {
    std::vector<TFstabEntry> entries;
    std::istringstream lines(Text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string spec, mountPoint, type, options;
        if (!(fields >> spec >> mountPoint))
            continue;
        // Both may be missing; the options are then empty and the entry does not count as noauto.
        fields >> type >> options;
        TFstabEntry entry{Unescaped(spec), WithoutTrailingSlash(Unescaped(mountPoint)), false};
        std::istringstream words(options);
        // Whole words are compared, so an option that merely contains "noauto" does not match.
        for (std::string option; std::getline(words, option, ',');)
            entry.NoAuto = entry.NoAuto || option == "noauto";
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The slash in the prefix takes in /boot/efi but not /bootdata.
bool IsBootFolder(const std::string& MountPoint) {
    return MountPoint == "/boot" || MountPoint.starts_with("/boot/");
}

bool IsOpticalDisc(const std::string& Type) {
    return Type == "iso9660" || Type == "udf";
}

} // namespace

std::vector<std::string> SelectMediaMountPoints(const TMediaSources& Sources) {
    const std::vector<TMount> mounts = ParseMountTable(Sources.MountTable);

    std::optional<TDeviceNumber> rootDevice;
    // The last mount on "/" wins, as it covers the earlier ones. Without one, rootDevice stays
    // empty and equals no device.
    for (const TMount& mount : mounts)
        if (mount.MountPoint == "/")
            rootDevice = mount.Device;

    const std::vector<TFstabEntry> fstab = ParseFstab(Sources.Fstab);
    // Runs parallel to fstab: index i in both is the same entry, so a device that was not found
    // still needs its empty place.
    std::vector<std::optional<TDeviceNumber>> fstabDevices;
    for (const TFstabEntry& entry : fstab)
        fstabDevices.push_back(Sources.DeviceOfSpec ? Sources.DeviceOfSpec(entry.Spec)
                                                    : std::nullopt);

    std::vector<std::string> result;
    for (const TMount& mount : mounts) {
        // Major 0: no block device (tmpfs, proc, a FUSE file system without one).
        if (mount.Device.Major == 0 || mount.Device == rootDevice)
            continue;
        // A folder of a file system bound elsewhere is not a medium's root.
        if (mount.Root != "/" || IsBootFolder(mount.MountPoint) || IsOpticalDisc(mount.Type))
            continue;
        bool listed = false;
        bool byHand = true; // every fstab entry of it is noauto
        for (size_t i = 0; i < fstab.size(); ++i) {
            // Either match is enough. The mount point catches an entry whose device was not found,
            // the device one that is mounted elsewhere than fstab says.
            if (fstab[i].MountPoint == mount.MountPoint || fstabDevices[i] == mount.Device) {
                listed = true;
                byHand = byHand && fstab[i].NoAuto;
            }
        }
        // One entry without noauto is enough to make the mount the machine's own, even beside a
        // noauto entry for the same device.
        if (listed && !byHand)
            continue;
        // Asked last, because the callback may be costly. Without a callback the facts are all
        // unknown: an unlisted mount still passes, a noauto one does not.
        const TBlockFacts facts = Sources.Facts ? Sources.Facts(mount.Device) : TBlockFacts{};
        if (facts.MarkedSystem)
            continue;
        // Mounted by hand from a medium that comes and goes: the user's stick or card.
        if (listed && !facts.Removable && !facts.Usb)
            continue;
        result.push_back(mount.MountPoint);
    }
    return result;
}

// MountPoint must come without a trailing '/', because the last step looks for it among stripped
// paths.
bool MayMountMedium(const TUnmountedDevice& Device, const std::string& MountPoint,
                    const TMediaSources& Sources, const std::string& Swaps) {
    // Blanks and backslashes in the path are refused because it goes unescaped into the mount line
    // built below, where they would shift or change the fields.
    if (Device.FsUsage != "filesystem" || Device.FsType.empty() || Device.FsType == "swap" ||
        Device.Number.Major == 0 || MountPoint.empty() ||
        MountPoint.find_first_of(" \t\n\\") != std::string::npos)
        return false;
    std::istringstream swaps(Swaps);
    for (std::string line; std::getline(swaps, line);) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name == "/dev/" + Device.Name)
            return false;
    }
    const std::vector<TMount> mounts = ParseMountTable(Sources.MountTable);
    const std::vector<std::string> media = SelectMediaMountPoints(Sources);
    // Example: "/" is on 8:2 and Device is 8:1. Facts puts 8:2 on disk 8:0, which is also
    // Device.Disk, so the answer is no.
    for (const TMount& mount : mounts) {
        if (mount.Device == Device.Number)
            return false; // mounted already: by the system, a desktop, or a person
        // A disk that holds one of the machine's own file systems is the machine's whole.
        const bool machines = mount.Device.Major != 0 && std::find(media.begin(), media.end(),
                                                                   mount.MountPoint) == media.end();
        if (machines && Sources.Facts && Sources.Facts(mount.Device).Disk == Device.Disk)
            return false;
    }
    // The rule itself, asked of the mount that would be made.
    const std::string line = "999999 1 " + std::to_string(Device.Number.Major) + ":" +
                             std::to_string(Device.Number.Minor) + " / " + MountPoint +
                             " rw,nosuid,nodev,noexec - " + Device.FsType + " /dev/" + Device.Name +
                             " rw\n";
    TMediaSources sources = Sources;
    // Without the line break the new line would run into the last one and be lost as its tail.
    if (!sources.MountTable.empty() && !sources.MountTable.ends_with('\n'))
        sources.MountTable += '\n';
    sources.MountTable += line;
    const std::vector<std::string> after = SelectMediaMountPoints(sources);
    return std::find(after.begin(), after.end(), MountPoint) != after.end();
}

// A point that is mounted over appears once per mount.
std::vector<std::string> MountPointsInTable(const std::string& MountTable) {
    std::vector<std::string> points;
    for (const TMount& mount : ParseMountTable(MountTable))
        points.push_back(mount.MountPoint);
    return points;
}

// The loop runs to the end on purpose, so that a later mount of the device replaces an earlier
// one.
std::optional<std::string> MountTypeOf(const std::string& MountTable, TDeviceNumber Device) {
    std::optional<std::string> type;
    for (const TMount& mount : ParseMountTable(MountTable))
        if (mount.Device == Device)
            type = mount.Type;
    return type;
}

} // namespace pelto::platform
