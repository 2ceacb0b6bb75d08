#pragma once

#include "foundation/PeltoInfo.h"

namespace pelto {

// Matches the devices found in a pass against those known from the one before. A device that
// stays keeps its known object (the new one is let go and replaced in Found); devices not
// known before are appended to NewDevices, from the last of Found to the first; what remains
// of Known is appended to GoneDevices, and Known is left empty.
void MergeDevices(TPeltoInfoList& Found, TPeltoInfoList& Known, TPeltoInfoList& NewDevices,
                  TPeltoInfoList& GoneDevices);

} // namespace pelto
