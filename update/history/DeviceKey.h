#pragma once

#include <string>

namespace pelto {

// The name a device is known by again wherever it is mounted, safe as one folder or file
// name: "fs-" and its file system's identifier when the system lists one for the medium
// mounted at Place, otherwise "folder-" and the place made safe (DriveFolderName): a folder
// of PELTO_DRIVES, the device on ActiveSync ("folder-0"). Nothing a device names reaches it
// unescaped.
std::string DeviceKeyOf(const std::string& Place);

} // namespace pelto
