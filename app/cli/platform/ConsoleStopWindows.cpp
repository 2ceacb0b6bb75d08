#include "app/cli/platform/ConsoleStop.h"

#include <windows.h>

#include <mutex>

namespace pelto::platform {
namespace {

HANDLE StopEvent = nullptr;

// Runs on a thread the system starts for it. Only marks the event: the program stops through
// its normal path, as after SIGINT on Linux.
BOOL WINAPI ConsoleHandler(DWORD Event) {
    switch (Event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        SetEvent(StopEvent);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

intptr_t ConsoleStopEvent() {
    static std::once_flag once;
    std::call_once(once, [] {
        StopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (StopEvent && !SetConsoleCtrlHandler(ConsoleHandler, TRUE)) {
            CloseHandle(StopEvent);
            StopEvent = nullptr;
        }
    });
    return StopEvent ? reinterpret_cast<intptr_t>(StopEvent) : -1;
}

} // namespace pelto::platform
