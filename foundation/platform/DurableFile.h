#pragma once

#include <string>

namespace pelto::platform {

// Pushes a written file's data to its medium; false when the medium refuses.
[[nodiscard]] bool FlushFileToMedium(const std::string& FileName);
// Renames Temporary to Final in the same folder, replacing Final in one step, and pushes
// the folder's entry to the medium.
[[nodiscard]] bool ReplaceFileDurably(const std::string& Temporary, const std::string& Final);

} // namespace pelto::platform
