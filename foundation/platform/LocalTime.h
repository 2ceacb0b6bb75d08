#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace pelto::platform {

// Now in the user's regional time format: short date, a blank, long time. Any thread.
std::string LocalTimeStamp();

// Time as calendar parts in UTC, or in the user's time zone; false when it cannot be told.
// Any thread (no shared buffer).
bool UtcCalendar(std::time_t Time, std::tm& Parts);
bool LocalCalendar(std::time_t Time, std::tm& Parts);

// How far the user's clock is ahead of UTC at Time, in seconds (summer time included).
int64_t LocalOffsetSeconds(std::time_t Time);

} // namespace pelto::platform
