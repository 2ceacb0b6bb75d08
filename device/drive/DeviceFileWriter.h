#pragma once

#include <functional>
#include <string>

namespace pelto {

// Files on a drive are written under a temporary name beside their final one.
inline constexpr const char* PartialFileSuffix = ".pelto-part";

// Writes the local file Destination on a drive so that it is never seen half-written under
// its name, whatever happens to the program or the medium: Copy writes the temporary file
// named to it (and leaves none behind when it fails), which is then flushed to the medium
// and renamed into place. Temporary files that a killed earlier write left in the folder
// are removed first. True when Destination holds the new file.
bool WriteDeviceFile(const std::string& Destination,
                     const std::function<bool(const std::string& Temporary)>& Copy);

// Removes the temporary files of earlier, unfinished writes from a local folder; those of
// writes in progress in this process are kept.
void RemovePartialFiles(const std::string& Folder);

} // namespace pelto
