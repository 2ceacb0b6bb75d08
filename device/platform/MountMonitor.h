#pragma once

#include "foundation/platform/WaitObject.h"

#include <memory>
#include <string>
#include <vector>

namespace pelto::platform {

// A file system that a device may be on was mounted or unmounted.
struct TMountChange {
    bool Mounted = false;
    std::string MountPoint; // without trailing '/'
};

// Watches the mount table for the file systems of the system's media and of a few named
// folders: a desktop mounts a medium seconds after the USB notice.
class IMountMonitor {
  public:
    virtual ~IMountMonitor() = default;
    // Marked when the mount table changed.
    virtual TWaitObject WaitObject() const = 0;
    // The watched mounts and unmounts since the last call (or since creation). Never blocks.
    virtual std::vector<TMountChange> TakeChanges() = 0;
};

// Watches the system's media when SystemMedia, and the mount points that are one of
// Folders; nullptr when the system offers no mount table to watch.
std::unique_ptr<IMountMonitor> CreateMountMonitor(std::vector<std::string> Folders,
                                                  bool SystemMedia);

} // namespace pelto::platform
