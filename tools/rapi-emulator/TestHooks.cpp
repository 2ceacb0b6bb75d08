// Test hooks, beyond the interface.

#include "Emulated.h"
#include "Sessions.h"

extern "C" {
// Connection requests the calling thread holds.
PELTO_RAPI_EMU_EXPORT int PeltoRapiEmuSessionDepth() {
    return pelto::rapiemu::SessionDepth();
}
// A device plugged in: requests that wait for one come up.
PELTO_RAPI_EMU_EXPORT int PeltoRapiEmuDeviceArrived() {
    return pelto::rapiemu::DeviceArrived();
}
// Delayed connection completions that have come, over all threads.
PELTO_RAPI_EMU_EXPORT int PeltoRapiEmuLateCompletions() {
    return pelto::rapiemu::LateCompletions();
}
// Device files open, over all threads.
PELTO_RAPI_EMU_EXPORT int PeltoRapiEmuOpenFiles() {
    return pelto::rapiemu::OpenFiles();
}
}
