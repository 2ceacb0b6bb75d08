#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelto::platform {

struct TVolumeSpace {
    int64_t Free = 0;      // bytes this program may still write
    int64_t BlockSize = 0; // what a file takes is a multiple of this
};

// The free space of the volume that holds Path; nothing when it does not answer.
std::optional<TVolumeSpace> QueryVolumeSpace(const std::string& Path);

} // namespace pelto::platform
