#include "foundation/CopyProgress.h"

#include <algorithm>

namespace pelto {

void RunCopyProgressStep(TCopyProgressState& State) {
    State.dtNow = std::chrono::steady_clock::now();
    const double elapsedDays =
        std::chrono::duration<double>(State.dtNow - State.dtStart).count() / 86400.0;
    if (elapsedDays > 0)
        State.dRate = static_cast<double>(State.Position) / (elapsedDays * 86400.0);
    if (State.Position > 0)
        State.dTimeLeft = elapsedDays * static_cast<double>(State.FileLengthSrc - State.Position) /
                          static_cast<double>(State.Position);
    // An empty source counts as done rather than dividing by zero.
    const int64_t percent =
        State.FileLengthSrc > 0 ? State.Position * 100 / State.FileLengthSrc : 100;
    if (State.ProgressEvent)
        State.ProgressEvent(nullptr, static_cast<uint8_t>(std::clamp<int64_t>(percent, 0, 100)),
                            State.dTimeLeft, State.dRate);
}

} // namespace pelto
