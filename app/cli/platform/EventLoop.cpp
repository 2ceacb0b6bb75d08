#include "app/cli/platform/EventLoop.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace pelto::cli {

int MillisecondsUntil(std::optional<std::chrono::steady_clock::time_point> When) {
    if (!When)
        return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*When - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
}

} // namespace pelto::cli
