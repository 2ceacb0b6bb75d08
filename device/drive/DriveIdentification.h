#pragma once

#include "foundation/PeltoInfo.h"

#include <string>
#include <vector>

namespace pelto {

// Roots (with a trailing '/') of the media the system mounted (left out when
// SystemMediaWanted() is false), in mount order, followed by the existing folders named in
// PELTO_DRIVES (':'-separated). Never fails: empty when none.
std::vector<std::string> GetRemovableDrives();

// The folders named in PELTO_DRIVES (':'-separated), whether they exist or not, each made
// absolute (DrivePlaceOfFolder).
std::vector<std::string> ConfiguredDriveFolders();

// The place of a device in Folder: its absolute path, lexically normal, without a trailing
// separator; empty when it cannot be made absolute. A relative name is taken from the
// current folder, so that "E" or "0" is never a drive letter or the device on ActiveSync.
std::string DrivePlaceOfFolder(const std::string& Folder);

// Whether the media the system mounts are looked at: false when PELTO_SYSTEM_MEDIA is 0, so
// that only the folders of PELTO_DRIVES are (every test runs so).
bool SystemMediaWanted();

// Whether the medium at Drive (a root from GetRemovableDrives) is present and mounted.
bool IsDriveMounted(const std::string& Drive);

// Whether the medium mounted at Root holds the marker and the device executable, each a
// file of the medium itself: one reached through a symbolic link is refused, with a log line.
bool HoldsPelto(const std::string& Root);

// Whether the drive (a root or a bare letter) holds the device executable by the rule of
// HoldsPelto, so that the repair and the detection agree on what a device holds.
bool IsDeviceExecutablePresent(const std::string& Drive);

// The roots of the removable drives that hold the marker and the device executable,
// waiting up to WaitMs per drive for it to mount.
std::vector<std::string> FindPeltoDrives(int WaitMs);

// The marker and the device executable on a drive (a root, or a bare letter), found
// without regard to case where the drive is a local folder.
std::string GetNavFilePath(const std::string& Drive);
std::string GetExecutablePath(const std::string& Drive);

// The place a device on Root is named by: the root without its trailing separator, the
// letter alone for a drive letter's root.
std::string DriveLetterOfRoot(const std::string& Root);

// The drive half of the identification step: finds the Pelto drives, reads kind and
// version of each and appends a new device object per identified drive to Devices (the
// caller owns them). Logs each step under the connection thread's category.
void IdentifyPeltoDrives(std::vector<TPeltoInfo*>& Devices);

} // namespace pelto
