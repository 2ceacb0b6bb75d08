#include "foundation/platform/WakeEvent.h"

#include <windows.h>

namespace pelto {
namespace {

HANDLE Native(intptr_t Handle) {
    return reinterpret_cast<HANDLE>(Handle);
}

} // namespace

// Auto-reset: the wait that a signal ends takes it, as the eventfd's read does on Linux.
TWakeEvent::TWakeEvent()
    : FHandle(reinterpret_cast<intptr_t>(CreateEventW(nullptr, FALSE, FALSE, nullptr))) {}

TWakeEvent::~TWakeEvent() {
    if (FHandle)
        CloseHandle(Native(FHandle));
}

void TWakeEvent::Signal() {
    SetEvent(Native(FHandle));
}

bool TWakeEvent::Wait(int TimeoutMs, platform::TWaitObject Other) {
    const DWORD timeout = TimeoutMs < 0 ? INFINITE : static_cast<DWORD>(TimeoutMs);
    if (!Other.Valid()) {
        WaitForSingleObject(Native(FHandle), timeout);
        return false;
    }
    // Other first: when both are marked, the lowest wins, and Other must not be missed.
    const HANDLE handles[2] = {Other.Handle(), Native(FHandle)};
    const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, timeout);
    if (woken != WAIT_OBJECT_0)
        return false;
    // A signal given meanwhile is used up by this wait, as on Linux.
    WaitForSingleObject(Native(FHandle), 0);
    return true;
}

} // namespace pelto
