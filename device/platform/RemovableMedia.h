#pragma once

#include <string>
#include <vector>

namespace pelto::platform {

// Mount points of removable media (a removable disk, or one on the USB bus), in mount
// order, without trailing '/'.
std::vector<std::string> ListRemovableMountPoints();

// The same, together with the mount points that are one of Folders: the file systems on
// which a device may come and go.
std::vector<std::string> ListWatchedMountPoints(const std::vector<std::string>& Folders);

// Whether the file system at Root answers (the medium is present and mounted).
bool VolumeAnswers(const std::string& Root);

} // namespace pelto::platform
