#pragma once

#include <string_view>

namespace pelto::platform {

// Stands in for the debugger output: one line to standard error, but only while it is
// shown, so that a terminal stays quiet unless asked. On Windows every line also goes to
// the debugger output itself (OutputDebugString). Any thread.
void DebugOutput(std::string_view line);

// Shown when the environment says PELTO_DEBUG_OUTPUT=1 (read once), or from the call
// of a front end that was asked to (pelto-cli --verbose).
void ShowDebugOutput(bool Show);
bool IsDebugOutputShown();

} // namespace pelto::platform
