#pragma once

#include "foundation/Clock.h"

#include <atomic>
#include <chrono>

namespace pelto::test {

// A clock that stands still until the test moves it. Read from any thread.
class ManualClock : public IClock {
  public:
    TTimePoint Now() const override { return FNow.load(); }
    void Advance(std::chrono::milliseconds By) { FNow.store(FNow.load() + By); }

  private:
    // Far from the steady clock's epoch, as a real reading is.
    std::atomic<TTimePoint> FNow{TTimePoint{} + std::chrono::hours(1000)};
};

} // namespace pelto::test
