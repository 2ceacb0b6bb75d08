#include "device/platform/RemovableMedia.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <libudev.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace pelto::platform {
namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string UnescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && field.size() - i >= 4) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool IsRemovableBlockDevice(udev* context, unsigned major, unsigned minor) {
    std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(
        udev_device_new_from_devnum(context, 'b', makedev(major, minor)), &udev_device_unref);
    if (!device)
        return false;
    if (const char* bus = udev_device_get_property_value(device.get(), "ID_BUS");
        bus && std::string(bus) == "usb")
        return true;
    // A partition's "removable" flag sits on its disk.
    udev_device* disk = device.get();
    if (const char* type = udev_device_get_devtype(disk); type && std::string(type) == "partition")
        disk = udev_device_get_parent_with_subsystem_devtype(disk, "block", "disk");
    const char* removable = disk ? udev_device_get_sysattr_value(disk, "removable") : nullptr;
    return removable && std::string(removable) == "1";
}

} // namespace

std::vector<std::string> ListRemovableMountPoints() {
    return ListWatchedMountPoints({});
}

std::vector<std::string> ListWatchedMountPoints(const std::vector<std::string>& Folders) {
    std::vector<std::string> result;
    std::ifstream mountinfo("/proc/self/mountinfo");
    if (!mountinfo)
        return result;
    std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), &udev_unref);
    std::string line;
    while (std::getline(mountinfo, line)) {
        // id parent major:minor root mount-point ...
        std::istringstream fields(line);
        std::string id, parent, devnum, root, mountPoint;
        if (!(fields >> id >> parent >> devnum >> root >> mountPoint))
            continue;
        std::string path = UnescapeMountField(mountPoint);
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (std::find(Folders.begin(), Folders.end(), path) != Folders.end()) {
            result.push_back(path);
            continue;
        }
        unsigned major = 0, minor = 0;
        if (std::sscanf(devnum.c_str(), "%u:%u", &major, &minor) != 2 || major == 0)
            continue;
        if (context && IsRemovableBlockDevice(context.get(), major, minor))
            result.push_back(path);
    }
    return result;
}

std::optional<TMediumId> MediumIdOf(const std::string& Root) {
    struct stat info {};
    if (Root.empty() || ::stat(Root.c_str(), &info) != 0)
        return std::nullopt;
    // A bind mount shares its source's device number: the folder's inode tells them apart.
    return TMediumId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool VolumeAnswers(const std::string& Root) {
    struct statvfs info {};
    return !Root.empty() && ::statvfs(Root.c_str(), &info) == 0;
}

} // namespace pelto::platform
