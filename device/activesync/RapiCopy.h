#pragma once

#include "foundation/Clock.h"
#include "foundation/Result.h"
#include "foundation/TransferEvents.h"

#include <string>

namespace pelto {

// Copies a desktop file onto the device in 65536-byte blocks. ProgressEvent runs on the
// user-interface thread at most every CopyProgressInterval and after the last block,
// TerminatedQuery on the calling thread after every block; either may be unassigned. A stopped copy
// removes its destination; a copy that fails otherwise leaves what it wrote on the device.
// Destination is device-relative or a device path. Clock measures the intervals, the rate
// and the time left. A failure says why: Cancelled when stopped, DeviceGone without a
// session, LocalFile for the source, DeviceWrite for what the device refused.
TStatus CopyFileWithProgressViaActiveSync(const std::string& Source, const std::string& Destination,
                                          bool Connect, const TOnProgressEvent& ProgressEvent,
                                          const TTerminatedQueryEvent& TerminatedQuery,
                                          const IClock& Clock = SteadyClock());

} // namespace pelto
