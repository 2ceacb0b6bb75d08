/*
 * Works out a copy's rate, time left and percentage and reports them through Synchronize. The
 * copying code calls HandOverCopyProgress after a block and FinishCopyProgress at the end; both go
 * through HandOver, which runs RunCopyProgressStep and waits for it. That wait lets both threads
 * use the state without a lock.
 */
#include "foundation/CopyProgress.h"

#include "foundation/Dispatcher.h"

#include <algorithm>

namespace pelto {
namespace {

void HandOver(TCopyProgressState& State, IClock::TTimePoint Now) {
    // Noted before the call blocks, so the time the handler takes counts towards the next
    // interval.
    State.HandedOverPosition = State.Position;
    State.dtHandedOver = Now;
    Synchronize([&State] { RunCopyProgressStep(State); });
}

} // namespace

void RunCopyProgressStep(TCopyProgressState& State) {
    State.dtNow = State.Clock->Now();
    const double elapsedDays =
        std::chrono::duration<double>(State.dtNow - State.dtStart).count() / 86400.0;
    if (elapsedDays > 0)
        State.dRate = static_cast<double>(State.Position) / (elapsedDays * 86400.0);
    // With 25 of 100 bytes copied in 10 seconds, the rate is 2.5 bytes per second and the time
    // left 10 * 75 / 25 = 30 seconds, held in days. At position 0 the division is skipped.
    if (State.Position > 0)
        State.dTimeLeft = elapsedDays * static_cast<double>(State.FileLengthSrc - State.Position) /
                          static_cast<double>(State.Position);
    // An empty source counts as done rather than dividing by zero.
    const int64_t percent =
        State.FileLengthSrc > 0 ? State.Position * 100 / State.FileLengthSrc : 100;
    // Clamped before narrowing to a byte: a source that grew to 300 bytes from 100 would give 300
    // percent.
    if (State.ProgressEvent)
        State.ProgressEvent(nullptr, static_cast<uint8_t>(std::clamp<int64_t>(percent, 0, 100)),
                            State.dTimeLeft, State.dRate);
}

void HandOverCopyProgress(TCopyProgressState& State) {
    if (!State.ProgressEvent)
        return;
    const auto now = State.Clock->Now();
    // Until something has been handed over, the interval counts from the start of the copy.
    const auto since = State.HandedOverPosition > 0 ? State.dtHandedOver : State.dtStart;
    if (now - since >= CopyProgressInterval)
        HandOver(State, now);
}

void FinishCopyProgress(TCopyProgressState& State) {
    if (State.ProgressEvent && State.Position != State.HandedOverPosition)
        HandOver(State, State.Clock->Now());
}

} // namespace pelto
