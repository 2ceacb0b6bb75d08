#include "device/platform/MediumMount.h"

namespace pelto::platform {

// Windows mounts media itself; the station that mounts them is a Linux service.
std::optional<TMountedMedium> MountMedium(const TUnmountedDevice& /*Device*/,
                                          const std::string& /*Folder*/, std::string& Error) {
    Error = "Windows mounts media itself";
    return std::nullopt;
}

bool UnmountMedium(const TMountedMedium& /*Medium*/, bool /*Pulled*/, std::string& Error) {
    Error = "Windows mounts media itself";
    return false;
}

} // namespace pelto::platform
