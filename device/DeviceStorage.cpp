/*
 * Chooses between drive and ActiveSync storage, either by the exact drive "0" or by the form of an
 * entry's path.
 */
#include "device/DeviceStorage.h"

#include "device/activesync/RapiFiles.h"

namespace pelto {
namespace {

constexpr std::string_view ActiveSyncDrive = "0";

} // namespace

std::unique_ptr<TDeviceStorage> OpenDeviceStorage(const std::string& Drive) {
    if (Drive == ActiveSyncDrive)
        return OpenActiveSyncStorage();
    return OpenDriveStorage(Drive);
}

std::unique_ptr<TDeviceStorage> DeviceStorageOfEntry(std::string_view Entry) {
    if (IsActiveSyncPath(Entry))
        return OpenActiveSyncStorage();
    // The entry is already a full path, so no root is needed.
    return OpenDriveStorage({});
}

} // namespace pelto
