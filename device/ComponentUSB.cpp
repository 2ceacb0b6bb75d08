/*
 * Brings two sources, a USB monitor and a mount monitor, together in one virtual DeviceChange,
 * which filters each change and fires the arrival or the removal event. The owner's event loop
 * waits on each wait object and calls the matching handler, which works through what its monitor
 * holds. Where a monitor is null, its wait object is empty and its handler returns at once.
 */
#include "device/ComponentUSB.h"

#include "device/drive/DriveIdentification.h"
#include "device/platform/MountMonitor.h"
#include "device/platform/UsbMonitor.h"
#include "foundation/ApplicationException.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/platform/ThreadId.h"

namespace pelto {

TComponentUSB::TComponentUSB()
    : FMonitor(platform::CreateUsbMonitor()),
      FMountMonitor(platform::CreateMountMonitor(ConfiguredDriveFolders(), SystemMediaWanted())) {}

// Defined here because the header only forward-declares the monitor classes, and unique_ptr needs
// the complete types to delete them.
TComponentUSB::~TComponentUSB() = default;

platform::TWaitObject TComponentUSB::NoticeWaitObject() const {
    return FMonitor ? FMonitor->WaitObject() : platform::TWaitObject{};
}

void TComponentUSB::HandleNotices() {
    if (!FMonitor)
        return;
    while (auto notice = FMonitor->NextNotice())
        DeviceChange(notice->Change, notice->IsUsbDevice);
}

platform::TWaitObject TComponentUSB::MountWaitObject() const {
    return FMountMonitor ? FMountMonitor->WaitObject() : platform::TWaitObject{};
}

void TComponentUSB::HandleMountChanges() {
    if (!FMountMonitor)
        return;
    // A mount change carries no device flag; true takes it past the filter in DeviceChange.
    for (const platform::TMountChange& change : FMountMonitor->TakeChanges())
        DeviceChange(change.Mounted ? TUsbChange::Arrival : TUsbChange::RemoveComplete, true);
}

void TComponentUSB::DeviceChange(TUsbChange Change, bool IsUsbDevice) {
    if (!IsUsbDevice || Change == TUsbChange::Other)
        return;
    try {
        const int thread = platform::CurrentThreadId();
        if (Change == TUsbChange::Arrival) {
            WriteLog(lcUsbWait, Format("Thrd[%d]: USB arrival detected", thread));
            if (OnUSBArrival)
                OnUSBArrival(this);
        } else {
            WriteLog(lcUsbWait, Format("Thrd[%d]: USB removal detected", thread));
            if (OnUSBRemove)
                OnUSBRemove(this);
        }
    } catch (...) {
        // Caught here so that a throwing handler does not end the loops above, and the notices
        // behind it are still delivered.
        HandleApplicationException(this, std::current_exception());
    }
}

} // namespace pelto
