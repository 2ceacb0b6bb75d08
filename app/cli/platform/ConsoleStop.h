#pragma once

#include <cstdint>

namespace pelto::platform {

// Windows only: the event that Ctrl+C, Ctrl+Break and the closing of the console mark, one
// for the whole process (the console's handler is process-wide); made and registered at
// the first call. Auto-reset: each press is taken by one waiter. -1 when it cannot be made.
intptr_t ConsoleStopEvent();

} // namespace pelto::platform
