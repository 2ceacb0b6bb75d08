#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// What a device holds. Drive is a device's DriveLetter: a drive root, or "0" for the device
// on ActiveSync. Entries are full paths: local paths on a drive, device paths on ActiveSync.
// A drive folder is made only while the drive's root exists, so that a medium pulled out
// never leaves its folders on the desktop's own disk.

// The local path of a device-relative path on a drive, its existing components matched
// without regard to case as on a FAT medium. Throws, with a log line, when an existing
// component below the drive's root is a symbolic link: nothing on a device is followed.
std::string DeviceFilePath(const std::string& Drive, std::string_view Relative);
// Whether the root of a drive is there (a pulled medium leaves an empty mount point or none).
bool DriveRootExists(const std::string& Drive);

std::string GetDeviceAirspaceFolder(const std::string& Drive);
// On ActiveSync each opens a session of its own (nested in one the caller may hold).
std::vector<std::string> GetDeviceAirspaceFiles(const std::string& Drive);
std::vector<std::string> GetDeviceMapFiles(const std::string& Drive);
// The *.fln files of the device's Radar folder, which is made when missing.
std::vector<std::string> GetDeviceFlarmFiles(const std::string& Drive);
// Name of the newest counting FlarmNet file of the device's Radar folder, or empty.
std::string GetDeviceLatestFlarmFile(const std::string& Drive);
// The same of a listing of that folder.
std::string NewestFlarmFile(const std::vector<std::string>& Files);
// Whether the device holds a file at the device-relative path; throws as DeviceFilePath does.
bool DeviceFileExists(const std::string& Drive, std::string_view Relative);
// Total size of the drive's volume in bytes; -1 when unreadable; 0 on ActiveSync.
int64_t GetDeviceTotalSpace(const std::string& Drive);

// The entries of Latest, in order, whose name part matches no entry of Present (no case).
std::vector<std::string> GetMissingFiles(const std::vector<std::string>& Latest,
                                         const std::vector<std::string>& Present);
// Deletes every entry of DeviceFiles that holds an older file of a region of NewFiles (same
// region, another name); called once the new files are in place, so that a region never
// goes without a file. Device paths go through the caller's Remote API session; on a drive
// only files themselves are deleted, never a link. Files that cannot be deleted stay.
void DeleteOlderAirspaces(const std::vector<std::string>& NewFiles,
                          const std::vector<std::string>& DeviceFiles);
// The entries of DeviceFiles that DeleteOlderAirspaces deletes.
std::vector<std::string> GetOlderAirspaces(const std::vector<std::string>& NewFiles,
                                           const std::vector<std::string>& DeviceFiles);

// The text after the last '/' or '\'.
std::string_view FileNamePart(std::string_view Path);
// Whether two paths name the same file, by name part and without regard to ASCII case.
bool SameFileName(std::string_view A, std::string_view B);
// The region of an airspace file: its name part without the date and extension (the last
// 15 characters); empty for shorter names.
std::string AirspaceRegionKey(std::string_view Path);
// The number that the first 8 characters of a FlarmNet name form; 0 when they do not.
int64_t FlarmFileNumber(std::string_view Name);
// Whether a FlarmNet file name counts: 12 characters whose first 8 form a non-zero number.
bool IsCountingFlarmFile(std::string_view Name);

} // namespace pelto
