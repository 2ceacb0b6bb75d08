#pragma once

#include "device/platform/RapiApi.h"

namespace pelto::rapiemu {

// Remote API sessions, one stack per thread: every CeRapiInitEx pushes a connection request,
// every CeRapiUninit pops one, and a thread may use the device while any of its requests is
// up, so a nested open on a thread that holds a session is counted and the session ends with
// the last close.
int32_t BeginConnection(RAPIINIT* Init);
int32_t EndConnection();
// Whether this thread holds a session that is up.
bool HasSession();
// Brings up the requests of every thread that wait for a device, as when one is plugged in
// (test hook); the number brought up.
int DeviceArrived();
// Connection requests completed after their delay so far, over all threads (test hook).
int LateCompletions();
// Number of requests this thread holds (test hook).
int SessionDepth();

} // namespace pelto::rapiemu
