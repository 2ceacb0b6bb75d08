#pragma once

#include <chrono>

namespace pelto {

// The time that code measuring intervals reads (progress throttling, rates, time left).
// Such code takes a clock and uses the steady one unless given another, so that a test can
// move time by hand instead of waiting for it to pass.
class IClock {
  public:
    using TTimePoint = std::chrono::steady_clock::time_point;

    virtual ~IClock() = default;
    // From any thread.
    virtual TTimePoint Now() const = 0;
};

// The process's steady clock; lives for the whole run.
const IClock& SteadyClock();

} // namespace pelto
