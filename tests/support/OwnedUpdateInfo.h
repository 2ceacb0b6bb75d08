#pragma once

#include "foundation/PeltoUpdateInfo.h"

#include <memory>

namespace pelto::test {

// An update record held by a test, as its other holders hold it.
struct OwnedUpdateInfo {
    const std::shared_ptr<TPeltoUpdateInfo> Record = std::make_shared<TPeltoUpdateInfo>();
    TPeltoUpdateInfo* const Info = Record.get();
};

} // namespace pelto::test
