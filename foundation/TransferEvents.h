#pragma once

#include "foundation/Object.h"

#include <cstdint>
#include <functional>

namespace pelto {

// TimeLeft is in days (1.0 = 24 hours), TransferRate in bytes per second.
using TOnProgressEvent =
    std::function<void(TObject* Sender, uint8_t PercentDone, double TimeLeft, double TransferRate)>;
using TOnEndEvent = std::function<void(TObject* Sender, bool Success)>;
using TTerminatedQueryEvent = std::function<void(TObject* Sender, bool& bTerminated)>;

} // namespace pelto
