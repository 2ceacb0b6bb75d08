#pragma once

#include <string>

namespace pelto::platform {

// The identifier that the file system mounted exactly at Root carries in itself (its UUID or
// volume serial, as udev lists it under /dev/disk/by-uuid), raw as the medium gives it;
// empty when Root is no mount point of its own (a plain folder) or none is listed.
std::string FileSystemIdentifierAt(const std::string& Root);

} // namespace pelto::platform
