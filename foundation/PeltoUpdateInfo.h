#pragma once

#include "foundation/Object.h"
#include "foundation/PeltoTypes.h"

#include <string>
#include <vector>

namespace pelto {

// One available or requested update. Held through std::shared_ptr by whoever needs it
// alive: the devices that offer it, the pass that made it, the update thread's pool entry,
// the repair wizard; freed with the last of them.
class TPeltoUpdateInfo : public TObject {
  public:
    TPeltoUpdateInfo() = default;
    ~TPeltoUpdateInfo() override = default;

    TPeltoUpdateInfo(const TPeltoUpdateInfo&) = delete;
    TPeltoUpdateInfo& operator=(const TPeltoUpdateInfo&) = delete;

    TPeltoType SoftwareType = otUnknown;
    TUpdateType UpdateType = utVersion;
    double UpdateVersion = 0;
    std::vector<std::string> UpdateFiles;
};

} // namespace pelto
