/*
 * Tests for the device executable: through the Remote API on ActiveSync, otherwise by a case-blind
 * lookup from the drive's root.
 */
#include "device/DeviceReady.h"
#include "device/DeviceNames.h"
#include "device/RapiFiles.h"
#include "foundation/FileUtils.h"

namespace pelto {
bool IsReady(const TPeltoInfo& Device, bool Init) {
    if (Device.ConType() == ctAS)
        return RapiFileExists(ExecutablePath, Init);
    return FileExistsNoCase(DrivePath("", Device.DriveLetter), ExecutablePath);
}

} // namespace pelto
