#pragma once

#include "foundation/Result.h"

#include <functional>
#include <string>

namespace pelto {

// Files on a drive are written under a temporary name beside their final one.
inline constexpr const char* PartialFileSuffix = ".pelto-part";

// Writes the local file Destination on a drive so that it is never seen half-written under
// its name, whatever happens to the program or the medium: Copy writes the temporary file
// named to it (made empty, and held against every other writer's sweep while it is written),
// which is then flushed to the medium and renamed into place; a failed write leaves no
// temporary file behind. Temporary files that a killed earlier write left in the folder are
// removed first. Ok when Destination holds the new file; else Copy's failure, or why the
// temporary file could not be made or put in place.
TStatus WriteDeviceFile(const std::string& Destination,
                        const std::function<TStatus(const std::string& Temporary)>& Copy);

// Removes the temporary files of earlier, unfinished writes from a local folder; those of
// writes in progress, in this process or another, are kept.
void RemovePartialFiles(const std::string& Folder);

} // namespace pelto
