#include "tests/support/SlowBlocks.h"

#include "foundation/CopyProgress.h"

#include <gtest/gtest.h>

namespace pelto::test {

TOnProgressEvent SlowBlocks::Progress() {
    return [this](TObject*, uint8_t Percent, double TimeLeft, double Rate) {
        FShown.push_back({Percent, TimeLeft, Rate});
    };
}

TTerminatedQueryEvent SlowBlocks::Query() {
    return [this](TObject*, bool&) {
        ++FQueries;
        FClock.Advance(FBlockTime);
    };
}

void SlowBlocks::ExpectShownAtIntervals(int Blocks, size_t BlockSize) const {
    EXPECT_EQ(FQueries, Blocks);
    // The blocks after which progress is due, with the block times passed by then: the
    // first once an interval has passed, each next one an interval after the one before
    // (the clock moves after each block's query); the end of the source always shows.
    struct TDue {
        int Block;
        int Passed;
    };
    std::vector<TDue> due;
    const auto every = static_cast<int>(CopyProgressInterval / FBlockTime);
    for (int block = every + 1; block <= Blocks; block += every)
        due.push_back({block, block - 1});
    if (due.empty() || due.back().Block != Blocks)
        due.push_back({Blocks, Blocks});
    ASSERT_EQ(FShown.size(), due.size());
    for (size_t i = 0; i < due.size(); ++i) {
        const auto [block, passed] = due[i];
        SCOPED_TRACE(block);
        const double seconds = std::chrono::duration<double>(passed * FBlockTime).count();
        const double copied = static_cast<double>(block) * static_cast<double>(BlockSize);
        EXPECT_EQ(FShown[i].Percent, block * 100 / Blocks);
        EXPECT_DOUBLE_EQ(FShown[i].Rate, copied / seconds);
        EXPECT_NEAR(FShown[i].TimeLeft * 86400.0, seconds * (Blocks - block) / block, 1e-9);
    }
}

} // namespace pelto::test
