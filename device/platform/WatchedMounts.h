#pragma once

#include "device/platform/MountMonitor.h"

#include <string>
#include <vector>

namespace pelto::platform {

// What a mount monitor compares: the watched mounts it saw last, and those there are now.
class TWatchedMounts {
  public:
    TWatchedMounts(std::vector<std::string> Folders, bool SystemMedia);

    // The watched mounts and unmounts since the last call (or since creation).
    std::vector<TMountChange> TakeChanges();

  private:
    std::vector<std::string> Watched() const;

    std::vector<std::string> FFolders;
    bool FSystemMedia;
    std::vector<std::string> FLast;
};

} // namespace pelto::platform
