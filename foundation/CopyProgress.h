#pragma once

#include "foundation/Clock.h"
#include "foundation/TransferEvents.h"

#include <chrono>
#include <cstdint>

namespace pelto {

// Shortest time between two hand-overs of a copy's progress to the user-interface thread:
// fine enough for the percentage and the rate, coarse enough that the copy never waits
// for that thread more than a few times a second.
constexpr std::chrono::milliseconds CopyProgressInterval{50};

// The state of one block-wise copy, shared by the local copy and its ActiveSync twin.
struct TCopyProgressState {
    TOnProgressEvent ProgressEvent;
    int64_t FileLengthSrc = 0;
    double dTimeLeft = 0; // days
    int64_t Position = 0; // bytes copied so far
    double dRate = 0;     // bytes per second
    // What the intervals, the rate and the time left are measured by; read on both threads.
    const IClock* Clock = &SteadyClock();
    IClock::TTimePoint dtStart;
    IClock::TTimePoint dtNow;
    // What the user-interface thread was last shown, and when.
    int64_t HandedOverPosition = 0;
    IClock::TTimePoint dtHandedOver;
};

// One progress step: rate, time left and percentage from the state, then ProgressEvent.
// Runs on the calling thread; callers hand it over to the user-interface thread.
void RunCopyProgressStep(TCopyProgressState& State);

// After a block: hands the progress step over to the user-interface thread (and waits for
// it) when CopyProgressInterval has passed since the last hand-over. Nothing without a
// ProgressEvent.
void HandOverCopyProgress(TCopyProgressState& State);

// At the end of the source: hands over the last step unless it has been shown already, so
// the user-interface thread always sees the final percentage.
void FinishCopyProgress(TCopyProgressState& State);

} // namespace pelto
