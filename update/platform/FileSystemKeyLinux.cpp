#include "update/platform/FileSystemKey.h"

#include <blkid/blkid.h>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace pelto::platform {
namespace {

// The mount table writes a blank, a tab, a line break and a backslash as octal escapes.
std::string Unescaped(const std::string& Field) {
    std::string text;
    for (size_t i = 0; i < Field.size(); ++i) {
        const auto octal = [&](size_t At) { return Field[At] >= '0' && Field[At] <= '7'; };
        if (Field[i] == '\\' && i + 3 < Field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            text += static_cast<char>((Field[i + 1] - '0') * 64 + (Field[i + 2] - '0') * 8 +
                                      (Field[i + 3] - '0'));
            i += 3;
        } else {
            text += Field[i];
        }
    }
    return text;
}

// The source of the last mount exactly at Root (the one that is seen), empty when none is.
bool MountAt(const std::string& Root, std::string& Source) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    bool found = false;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, base, point;
        fields >> id >> parent >> numbers >> base >> point;
        if (Unescaped(point) != Root)
            continue;
        std::string field;
        while (fields >> field && field != "-") {
        }
        std::string type;
        fields >> type >> Source;
        Source = Unescaped(Source);
        found = true;
    }
    return found;
}

// What the file system on Device says of itself; empty when the device cannot be read (a
// user's card belongs to the disk group).
std::string ProbedIdentifier(dev_t Device) {
    char* name = ::blkid_devno_to_devname(Device);
    if (!name)
        return {};
    std::string identifier;
    if (blkid_probe probe = ::blkid_new_probe_from_filename(name)) {
        ::blkid_probe_enable_superblocks(probe, 1);
        ::blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID);
        const char* value = nullptr;
        if (::blkid_do_safeprobe(probe) == 0 &&
            ::blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
            identifier = value;
        ::blkid_free_probe(probe);
    }
    std::free(name);
    return identifier;
}

// What udev listed for Device; empty unless exactly one link names it (links of media long
// gone may be left behind where udev is not running).
std::string ListedIdentifier(dev_t Device) {
    const char* const folder = "/dev/disk/by-uuid";
    DIR* entries = ::opendir(folder);
    if (!entries)
        return {};
    std::string identifier;
    int found = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        struct stat target {};
        if (name != "." && name != ".." &&
            ::stat((std::string(folder) + "/" + name).c_str(), &target) == 0 &&
            S_ISBLK(target.st_mode) && target.st_rdev == Device) {
            identifier = name;
            ++found;
        }
    }
    ::closedir(entries);
    return found == 1 ? identifier : std::string();
}

} // namespace

std::string FileSystemIdentifierAt(const std::string& Root) {
    std::string source;
    if (Root.empty() || !MountAt(Root, source))
        return {};
    // A FUSE mount has a number of its own; its source names the card's block device.
    struct stat info {};
    dev_t device = 0;
    if (::stat(source.c_str(), &info) == 0 && S_ISBLK(info.st_mode))
        device = info.st_rdev;
    else if (::stat(Root.c_str(), &info) == 0 && major(info.st_dev) != 0)
        device = info.st_dev;
    else
        return {};
    const std::string probed = ProbedIdentifier(device);
    return probed.empty() ? ListedIdentifier(device) : probed;
}

} // namespace pelto::platform
