#pragma once

#include <string>

namespace pelto {

// "5.0", "5.3", "6.02", "5.12" for 5.1234: at most two decimals, cut, never rounded;
// always a point, whatever the user's locale.
std::string FormatVersion(double Value);

} // namespace pelto
