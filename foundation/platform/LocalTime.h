#pragma once

#include <string>

namespace pelto::platform {

// Now in the user's regional time format: short date, a blank, long time. Any thread.
std::string LocalTimeStamp();

} // namespace pelto::platform
