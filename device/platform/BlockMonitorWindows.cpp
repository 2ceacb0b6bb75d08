#include "device/platform/BlockMonitor.h"

namespace pelto::platform {

// Windows has no udev and mounts media itself: the station that needs these notices is a
// Linux service.
std::unique_ptr<IBlockMonitor> CreateBlockMonitor() {
    return nullptr;
}

} // namespace pelto::platform
