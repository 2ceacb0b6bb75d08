#pragma once

#include "foundation/PeltoUpdateInfo.h"

namespace pelto::test {

// An update record held by a test: freed together with its guard, as its holders do.
struct OwnedUpdateInfo {
    OwnedUpdateInfo() = default;
    OwnedUpdateInfo(const OwnedUpdateInfo&) = delete;
    OwnedUpdateInfo& operator=(const OwnedUpdateInfo&) = delete;
    ~OwnedUpdateInfo() { ReleaseUpdateInfo(Info, false); }
    TPeltoUpdateInfo* const Info = new TPeltoUpdateInfo;
};

} // namespace pelto::test
