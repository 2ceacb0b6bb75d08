/*
 * Probes for a device on ActiveSync and, inside one short session, reads its executable's version
 * and adds it to the device list.
 */
#include "device/activesync/ActiveSyncIdentification.h"

#include "device/activesync/ActiveSyncVersionInfo.h"
#include "device/activesync/Rapi.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/PeltoInfo.h"
#include "foundation/VersionText.h"

#include <memory>

namespace pelto {
namespace {

// The detection pass must not stall on a device that is slow to answer.
constexpr int PassConnectTimeoutMs = 50;

} // namespace

bool IsActiveSyncConnected(int TimeoutMs) {
    if (!RapiConnect(TimeoutMs))
        return false;
    RapiDisconnect();
    return true;
}

void IdentifyActiveSyncDevice(TPeltoInfoList& Devices) {
    // Stays open to the end of the function, because both readers below need a session already
    // held by their caller.
    const TRapiConnectScope session(true, PassConnectTimeoutMs);
    if (!session.Ok())
        return;
    WriteLog(lcConThrd, "Found device connected via ActiveSync");
    double version = 0;
    TPeltoType kind = otUnknown;
    // The copy is tried only when the in-place read fails; it starts by resetting version and
    // kind, so nothing half parsed carries over.
    if (ReadDeviceVersionInfo(version, kind) || ReadDeviceVersionInfoByCopy(version, kind)) {
        auto device = std::make_shared<TPeltoInfo>();
        device->SoftwareType = kind;
        device->SoftwareVersion = version;
        device->DriveLetter = "0";
        Devices.push_back(device);
        WriteLog(lcConThrd,
                 Format("\"%s\" version %s confirmed", device->GetName(), FormatVersion(version)));
    } else {
        WriteLog(lcConThrd, "Device connected via ActiveSync not identified as Pelto");
    }
}

} // namespace pelto
