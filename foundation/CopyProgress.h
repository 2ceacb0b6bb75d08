#pragma once

#include "foundation/TransferEvents.h"

#include <chrono>
#include <cstdint>

namespace pelto {

// The state of one block-wise copy, shared by the local copy and its ActiveSync twin.
struct TCopyProgressState {
    TOnProgressEvent ProgressEvent;
    int64_t FileLengthSrc = 0;
    double dTimeLeft = 0; // days
    int64_t Position = 0; // bytes copied so far
    double dRate = 0;     // bytes per second
    std::chrono::steady_clock::time_point dtStart;
    std::chrono::steady_clock::time_point dtNow;
};

// One progress step: rate, time left and percentage from the state, then ProgressEvent.
// Runs on the calling thread; callers hand it over to the user-interface thread.
void RunCopyProgressStep(TCopyProgressState& State);

} // namespace pelto
