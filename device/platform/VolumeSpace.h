#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelto::platform {

struct TVolumeSpace {
    // Bytes this program may still write; nothing when the file system does not tell (some
    // FUSE drivers report no blocks at all).
    std::optional<int64_t> Free;
    int64_t BlockSize = 0;   // what a file takes is a multiple of this
    int64_t MaxFileSize = 0; // the largest file it can hold; 0 when it sets no known limit
    std::string Kind;        // the file system's name where it has a limit ("FAT")
};

// The space of the volume that holds Path; nothing when it does not answer.
std::optional<TVolumeSpace> QueryVolumeSpace(const std::string& Path);

} // namespace pelto::platform
