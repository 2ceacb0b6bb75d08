#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pelto {

// One file that an update is about to write onto a drive.
struct TPlannedWrite {
    int64_t Size = 0;     // the new file
    int64_t Replaced = 0; // the file of the same name that it replaces
    int64_t Released = 0; // older files deleted once it is in place
    std::string Name;     // the new file's name, for the log
};

// Whether the writes, in their order, fit the volume that holds Folder: each file within the
// largest its file system can hold (4 GiB less a byte on FAT), and all of them within the
// free space. A new file is written beside the one it replaces, and older files go only
// after it, so what a write needs is counted before what it frees. When they do not fit, the
// failure (DeviceFull) and a log line say why. Ok when the volume does not answer or does not
// tell its space: the writes themselves then fail cleanly.
TStatus WritesFit(const std::string& Folder, const std::vector<TPlannedWrite>& Writes);

// The size of a file itself; 0 for a link, a folder or nothing, which free no space.
[[nodiscard]] int64_t PlainFileSize(const std::string& FileName);

} // namespace pelto
