#pragma once

#include "device/platform/SystemMedia.h"
#include "foundation/platform/WaitObject.h"

#include <memory>
#include <vector>

namespace pelto::platform {

// A block device came, changed (a card put into a reader, an image attached to a loop
// device) or went.
struct TBlockNotice {
    // Gone, or left without a file system (a card taken out of its reader).
    bool Gone = false;
    TUnmountedDevice Device;
};

// udev's notices of block devices, with what its probe found on them.
class IBlockMonitor {
  public:
    virtual ~IBlockMonitor() = default;
    // Marked when notices are waiting.
    virtual TWaitObject WaitObject() const = 0;
    // The notices waiting. Never blocks.
    virtual std::vector<TBlockNotice> TakeNotices() = 0;
    // Every block device there is now.
    virtual std::vector<TUnmountedDevice> Present() = 0;
};

// nullptr when the system offers no udev; without its daemon no notice ever comes.
std::unique_ptr<IBlockMonitor> CreateBlockMonitor();

} // namespace pelto::platform
