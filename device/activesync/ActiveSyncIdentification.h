#pragma once

#include "foundation/PeltoInfo.h"

namespace pelto {

// Whether a Remote API session opens within TimeoutMs; one that opens is closed at once.
// Without the library it answers false at once.
bool IsActiveSyncConnected(int TimeoutMs);

// The ActiveSync half of a pass's identification step: tries a session for 50 ms and,
// when a device answers and is identified, appends a new device object (DriveLetter "0")
// to Devices.
void IdentifyActiveSyncDevice(TPeltoInfoList& Devices);

} // namespace pelto
