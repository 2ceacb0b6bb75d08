/*
 * Supplies the one shared clock that reads std::chrono::steady_clock, built at the first call of
 * SteadyClock.
 */
#include "foundation/Clock.h"

namespace pelto {
namespace {

class TSteadyClock final : public IClock {
  public:
    TTimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

} // namespace

const IClock& SteadyClock() {
    static const TSteadyClock clock;
    return clock;
}

} // namespace pelto
