#pragma once

#include "device/platform/SystemMedia.h"

#include <optional>
#include <string>

namespace pelto::platform {

// A medium this program mounted, and how.
struct TMountedMedium {
    std::string Name; // the kernel's name of its device
    std::string MountPoint;
    bool ByUdisks = false;
};

// Mounts Device's file system with nosuid,nodev,noexec: through udisks2 where it runs (it
// picks the mount point), otherwise itself at Folder/<kernel name>, and so where udisks2
// does not authorize this user. Never a name from the medium in a path. nullopt with the
// reason in Error (UnknownDevice first when udisks2 has not seen the device yet).
std::optional<TMountedMedium> MountMedium(const TUnmountedDevice& Device, const std::string& Folder,
                                          std::string& Error);

// Writes out what is cached for Medium, then unmounts it the way it was mounted and removes
// the folder this program made; true only once the kernel no longer lists a mount there
// (one that is no longer listed counts as unmounted). A medium Pulled out is let go at
// once, its files still open or not (udisks2 lets go of its own). False with the reason in
// Error (a busy medium stays mounted: try again later).
[[nodiscard]] bool UnmountMedium(const TMountedMedium& Medium, bool Pulled, std::string& Error);

} // namespace pelto::platform
