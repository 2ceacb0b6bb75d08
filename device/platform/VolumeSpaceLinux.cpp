#include "device/platform/VolumeSpace.h"

#include <sys/statvfs.h>

namespace pelto::platform {

std::optional<TVolumeSpace> QueryVolumeSpace(const std::string& Path) {
    struct statvfs info {};
    if (Path.empty() || ::statvfs(Path.c_str(), &info) != 0)
        return std::nullopt;
    TVolumeSpace space;
    space.Free = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
    space.BlockSize = static_cast<int64_t>(info.f_frsize);
    return space;
}

} // namespace pelto::platform
