#pragma once

#include "foundation/Object.h"
#include "foundation/PeltoTypes.h"

#include <mutex>
#include <string>
#include <vector>

namespace pelto {

// One available or requested update, shared by the devices that hold it and counted by
// them. Its guard is created with it but outlives it: whoever frees the record frees the
// guard afterwards (see ReleaseUpdateInfo).
class TPeltoUpdateInfo : public TObject {
  public:
    TPeltoUpdateInfo();
    ~TPeltoUpdateInfo() override = default;

    TPeltoUpdateInfo(const TPeltoUpdateInfo&) = delete;
    TPeltoUpdateInfo& operator=(const TPeltoUpdateInfo&) = delete;

    void IncRefCnt() { ++FRefCnt; }
    void DecRefCnt() { --FRefCnt; }
    bool HasRefs() const { return FRefCnt > 0; }
    std::mutex* GetRefCntCS() const { return FRefCntCS; }

    TPeltoType SoftwareType = otUnknown;
    TUpdateType UpdateType = utVersion;
    double UpdateVersion = 0;
    std::vector<std::string> UpdateFiles;

  private:
    int32_t FRefCnt = 0;
    std::mutex* FRefCntCS;
};

// The test-and-free step shared by every place that may free a record: under the
// record's guard, optionally drop one reference, and free the record when nothing holds
// it any more; the guard is freed after the record. Returns true when it was freed.
bool ReleaseUpdateInfo(TPeltoUpdateInfo* Info, bool DropReference);

} // namespace pelto
