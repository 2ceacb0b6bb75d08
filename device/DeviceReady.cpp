#include "device/DeviceReady.h"
#include "device/DeviceNames.h"
#include "device/activesync/RapiFiles.h"
#include "device/drive/DriveIdentification.h"

namespace pelto {
bool IsReady(const TPeltoInfo& Device, bool Init) {
    if (Device.ConType() == ctAS)
        return RapiFileExists(ExecutablePath, Init);
    // By the detection's rule: an executable reached through a link is none, so that the
    // repair wizard does not call a device fine that the detection refuses.
    return IsDeviceExecutablePresent(Device.DriveLetter);
}

} // namespace pelto
