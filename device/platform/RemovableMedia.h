#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelto::platform {

// Mount points of the media mounted on this machine that are not its own disks
// (SelectMediaMountPoints over this machine's mount table, fstab, sysfs and udisks2), in
// mount order, without trailing '/'.
std::vector<std::string> ListRemovableMountPoints();

struct TUnmountedDevice;

// Whether Device may be mounted at MountPoint as a medium: MayMountMedium over this
// machine's mount table, fstab, swaps, sysfs and udisks2.
bool MayMountHere(const TUnmountedDevice& Device, const std::string& MountPoint);

// The file systems on which a device may come and go: the media above when SystemMedia,
// and the mount points that are one of Folders, in mount order.
std::vector<std::string> ListWatchedMountPoints(const std::vector<std::string>& Folders,
                                                bool SystemMedia);

// Whether the file system at Root answers (the medium is present and mounted).
bool VolumeAnswers(const std::string& Root);

// What Root is: its file system and its folder there; nullopt when Root is gone. A medium
// unmounted from a folder leaves another folder behind under the same name.
using TMediumId = std::pair<uint64_t, uint64_t>;
std::optional<TMediumId> MediumIdOf(const std::string& Root);

} // namespace pelto::platform
