#pragma once

#include "foundation/Object.h"
#include "foundation/platform/WaitObject.h"

#include <memory>

namespace pelto {

namespace platform {
class IUsbMonitor;
class IMountMonitor;
} // namespace platform

// What a USB notice says happened to a device.
enum class TUsbChange { Arrival, RemoveComplete, Other };

// Turns the system's USB device notices into OnUSBArrival and OnUSBRemove, and so does a
// mount or an unmount of one of the system's media or of a folder named in PELTO_DRIVES (a desktop
// mounts a medium seconds after the USB notice). The thread that creates it serves it: that
// thread's event loop waits on NoticeWaitObject() and calls HandleNotices(), and waits on
// MountWaitObject() and calls HandleMountChanges(). The events run on that thread.
class TComponentUSB : public TObject {
  public:
    TComponentUSB();
    ~TComponentUSB() override;
    TComponentUSB(const TComponentUSB&) = delete;
    TComponentUSB& operator=(const TComponentUSB&) = delete;

    // What the USB notices mark; none when no monitor could be made (then no notice ever
    // arrives, silently).
    platform::TWaitObject NoticeWaitObject() const;
    // Reads every notice that is waiting and hands each to DeviceChange. Never blocks.
    void HandleNotices();
    // What a change of the mount table marks; none when there is no table to watch.
    platform::TWaitObject MountWaitObject() const;
    // Hands each watched mount to DeviceChange as an arrival, each unmount as a removal.
    void HandleMountChanges();

    // One notice. An exception of an event handler goes to the application's handler.
    // Virtual so that a descendant may replace it.
    virtual void DeviceChange(TUsbChange Change, bool IsUsbDevice);

    TNotifyEvent OnUSBArrival;
    TNotifyEvent OnUSBRemove;

  private:
    std::unique_ptr<platform::IUsbMonitor> FMonitor;
    std::unique_ptr<platform::IMountMonitor> FMountMonitor;
};

} // namespace pelto
