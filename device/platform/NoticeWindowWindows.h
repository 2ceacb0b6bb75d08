#pragma once

#include "foundation/platform/WaitObject.h"

#include <windows.h>

#include <dbt.h>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace pelto::platform {

// The class of the hidden windows that receive the system's device-change broadcasts. A
// hand-made notice for a test goes to every window of this class.
inline constexpr wchar_t NoticeWindowClass[] = L"PeltoDeviceNotices";

// One WM_DEVICECHANGE as the hidden window received it; only what the monitors read.
struct TDeviceBroadcast {
    WPARAM Event = 0;     // DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE, ...
    DWORD DeviceType = 0; // DBT_DEVTYP_DEVICEINTERFACE, DBT_DEVTYP_VOLUME, ...; 0: none
    DWORD UnitMask = 0;   // the drive letters of a volume broadcast (bit 0: A)
};

// A hidden top-level window (top-level, so that volume broadcasts reach it too) on a thread
// of its own that serves its messages. Each broadcast that Keep accepts is queued, and the
// wait object is marked while the queue holds any. Registers for the USB device-interface
// class when asked; a registration that fails stays silent, as no notice then comes.
class TNoticeWindow {
  public:
    using TFilter = std::function<bool(const TDeviceBroadcast&)>;

    // nullptr when no window could be made.
    static std::unique_ptr<TNoticeWindow> Create(TFilter Keep, bool UsbInterfaces);
    ~TNoticeWindow();
    TNoticeWindow(const TNoticeWindow&) = delete;
    TNoticeWindow& operator=(const TNoticeWindow&) = delete;

    TWaitObject WaitObject() const;
    // The next broadcast waiting; none when the queue is empty. Never blocks.
    std::optional<TDeviceBroadcast> Next();

  private:
    TNoticeWindow(TFilter Keep, HANDLE Event);
    void Serve(bool UsbInterfaces, std::promise<bool>& Ready);
    void Queue(const TDeviceBroadcast& Broadcast);
    static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

    TFilter FKeep;
    HANDLE FEvent;
    std::mutex FLock;
    std::deque<TDeviceBroadcast> FQueue;
    HWND FWindow = nullptr;
    std::thread FThread;
};

} // namespace pelto::platform
