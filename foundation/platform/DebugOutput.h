#pragma once

#include <string_view>

namespace pelto::platform {

// Stands in for the debugger output: one line to standard error.
void DebugOutput(std::string_view line);

} // namespace pelto::platform
