#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// The device path of a device-relative path: "Maps" and "\Maps" give "\ResidentFlash\Maps".
// Either separator is accepted; a path that already begins with "\ResidentFlash\" (exact
// case) is kept as it is.
std::string ActiveSyncPath(std::string_view Path);
// Whether Path is a device path, one that begins with "\ResidentFlash\" (exact case).
bool IsActiveSyncPath(std::string_view Path);

// The remote file operations. Paths are device-relative or device paths. With Connect, each
// opens a session of its own (RapiConnect(1000)) around its calls; without it, the caller
// holds one on this thread.

// The file can be opened for reading.
bool RapiFileExists(std::string_view Path, bool Connect);
// A file or folder of that name exists.
bool RapiPathExists(std::string_view Path, bool Connect);
[[nodiscard]] bool RapiDeleteFile(std::string_view Path, bool Connect);
// Creates every missing folder of the path, parents first.
[[nodiscard]] bool RapiForceDirectories(std::string_view Path, bool Connect);
// Device paths of the entries of Folder whose names match Mask, sub-folders included, in
// the order the device gives them; empty when the folder does not exist.
std::vector<std::string> RapiListFiles(std::string_view Folder, std::string_view Mask,
                                       bool Connect);

} // namespace pelto
