#pragma once

#include "foundation/Clock.h"
#include "foundation/Result.h"
#include "foundation/TransferEvents.h"

#include <string>

namespace pelto {

// Bytes moved per step of a local copy: one read and one write each.
constexpr size_t CopyBlockSize = 1 << 20;

// Copies Source to Destination block by block. After a block the progress step runs on the
// user-interface thread (this thread waits for it) when CopyProgressInterval has passed
// since the last one, and always after the last block; TerminatedQuery is asked after every
// block, on this thread, whether to stop. Source is opened once and read through that one
// descriptor. Ok when the destination ends with the length of the source and the source
// still holds the bytes copied: when it was written meanwhile, it is read again and must give
// the digest that the copy took while reading. Otherwise the failure says why: Cancelled when
// stopped, DeviceFull when the destination's volume had no room, DeviceWrite for its other
// refusals, LocalFile for the source. A stopped or failed copy leaves no destination. Clock
// measures the intervals, the rate and the time left.
TStatus CopyFileWithProgress(const std::string& Source, const std::string& Destination,
                             const TOnProgressEvent& ProgressEvent,
                             const TTerminatedQueryEvent& TerminatedQuery,
                             const IClock& Clock = SteadyClock());

} // namespace pelto
