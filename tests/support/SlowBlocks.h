#pragma once

#include "foundation/TransferEvents.h"
#include "tests/support/ManualClock.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace pelto::test {

// A slow medium for a block-wise copy, on a clock of its own: every block takes BlockTime,
// which passes when the copy asks after the block whether to stop. Records what the copy's
// progress showed, and where it ran.
class SlowBlocks {
  public:
    explicit SlowBlocks(std::chrono::milliseconds BlockTime) : FBlockTime(BlockTime) {}

    const IClock& Clock() const { return FClock; }
    TOnProgressEvent Progress();
    TTerminatedQueryEvent Query();

    // Checks a copy of Blocks blocks of BlockSize bytes: progress shown once an interval
    // has passed since the last, not after every block, and at the end; its rate and time
    // left measured on this clock.
    void ExpectShownAtIntervals(int Blocks, size_t BlockSize) const;

  private:
    struct TShown {
        int Percent;
        double TimeLeft;
        double Rate;
    };

    ManualClock FClock;
    const std::chrono::milliseconds FBlockTime;
    int FQueries = 0;
    std::vector<TShown> FShown;
};

} // namespace pelto::test
