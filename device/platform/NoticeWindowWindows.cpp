/*
 * Receives the system's device broadcasts in a hidden window on a thread of its own and hands them
 * to another thread through a queue. The window procedure reads a broadcast, the filter decides
 * whether it is kept, and an event stays marked while the queue holds something. One lock covers
 * both the queue and the event. Creation returns only once the window exists or has failed, and
 * destruction closes the window before it joins the thread.
 */
#include "device/platform/NoticeWindowWindows.h"

namespace pelto::platform {
namespace {

// GUID_DEVINTERFACE_USB_DEVICE: every USB device, whatever its function.
constexpr GUID UsbDeviceInterface = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// More waiting broadcasts than this say nothing more than these do: look for devices again.
constexpr size_t MaxQueued = 64;

// What a broadcast's header says, read no further than the size it gives for itself.
TDeviceBroadcast ReadBroadcast(WPARAM Event, LPARAM Data) {
    TDeviceBroadcast broadcast;
    broadcast.Event = Event;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(Data);
    // Only the arrival and removal codes carry a header.
    if (!header || (Event != DBT_DEVICEARRIVAL && Event != DBT_DEVICEREMOVECOMPLETE) ||
        header->dbch_size < sizeof(DEV_BROADCAST_HDR))
        return broadcast;
    broadcast.DeviceType = header->dbch_devicetype;
    // A volume notice too short for its unit mask loses its type, so that a filter for volumes
    // does not take it with an empty mask.
    if (broadcast.DeviceType == DBT_DEVTYP_VOLUME) {
        if (header->dbch_size >= sizeof(DEV_BROADCAST_VOLUME))
            broadcast.UnitMask =
                reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header)->dbcv_unitmask;
        else
            broadcast.DeviceType = 0;
    }
    return broadcast;
}

bool RegisterWindowClass(HINSTANCE Instance, WNDPROC Procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = Instance;
    windowClass.lpszClassName = NoticeWindowClass;
    // The class is registered once per process: a second notice window finds it there, which
    // counts as success.
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

std::unique_ptr<TNoticeWindow> TNoticeWindow::Create(TFilter Keep, bool UsbInterfaces) {
    // Manual reset: the event stays marked until Next finds or leaves the queue empty.
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event)
        return nullptr;
    std::unique_ptr<TNoticeWindow> window(new TNoticeWindow(std::move(Keep), event));
    std::promise<bool> ready;
    std::future<bool> made = ready.get_future();
    // The thread borrows ready from this stack frame, so Create must wait for the answer, which
    // Serve gives on success and on failure.
    window->FThread = std::thread(
        [UsbInterfaces, &ready, self = window.get()] { self->Serve(UsbInterfaces, ready); });
    if (!made.get()) {
        window->FThread.join();
        return nullptr;
    }
    return window;
}

TNoticeWindow::TNoticeWindow(TFilter Keep, HANDLE Event) : FKeep(std::move(Keep)), FEvent(Event) {}

TNoticeWindow::~TNoticeWindow() {
    // Only the thread that made a window can destroy it, hence a posted WM_CLOSE: it leads to
    // WM_DESTROY, then to the end of the message loop. The event is closed after the join because
    // Queue may still mark it until then.
    if (FWindow)
        ::PostMessageW(FWindow, WM_CLOSE, 0, 0);
    if (FThread.joinable())
        FThread.join();
    ::CloseHandle(FEvent);
}

TWaitObject TNoticeWindow::WaitObject() const {
    return {reinterpret_cast<intptr_t>(FEvent)};
}

std::optional<TDeviceBroadcast> TNoticeWindow::Next() {
    std::lock_guard<std::mutex> lock(FLock);
    // Reset under the lock, so that a notice queued meanwhile cannot lose its mark. With two
    // waiting, the first call leaves the event marked and the second clears it.
    if (FQueue.empty()) {
        ::ResetEvent(FEvent);
        return std::nullopt;
    }
    const TDeviceBroadcast broadcast = FQueue.front();
    FQueue.pop_front();
    if (FQueue.empty())
        ::ResetEvent(FEvent);
    return broadcast;
}

void TNoticeWindow::Serve(bool UsbInterfaces, std::promise<bool>& Ready) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // A top-level window, since message-only windows get no broadcasts. It is made on this thread
    // because its messages arrive at the thread that created it.
    HWND window = nullptr;
    if (RegisterWindowClass(instance, &TNoticeWindow::Procedure))
        // Never shown: a tool window keeps it off the taskbar should anything show it.
        window = ::CreateWindowExW(WS_EX_TOOLWINDOW, NoticeWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                   nullptr, nullptr, instance, this);
    // Written before Ready is answered, so that the owner's thread reads it only afterwards.
    FWindow = window;
    if (!window) {
        Ready.set_value(false);
        return;
    }
    HDEVNOTIFY registration = nullptr;
    // Volume broadcasts reach a top-level window unasked; those of USB interfaces have to be
    // registered for.
    if (UsbInterfaces) {
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = UsbDeviceInterface;
        registration = ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    Ready.set_value(true);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    if (registration)
        ::UnregisterDeviceNotification(registration);
}

void TNoticeWindow::Queue(const TDeviceBroadcast& Broadcast) {
    if (!FKeep(Broadcast))
        return;
    std::lock_guard<std::mutex> lock(FLock);
    // With 64 waiting, the 65th is dropped, but the event is marked all the same.
    if (FQueue.size() < MaxQueued)
        FQueue.push_back(Broadcast);
    ::SetEvent(FEvent);
}

LRESULT CALLBACK TNoticeWindow::Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    // Keeps the object passed to CreateWindowExW with the window; a message that comes earlier
    // finds null and gets the default handling.
    if (Message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(LParam);
        ::SetWindowLongPtrW(Window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<TNoticeWindow*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (Message == WM_DEVICECHANGE && self) {
        // No exception may leave a callback that the system calls.
        try {
            self->Queue(ReadBroadcast(WParam, LParam));
        } catch (...) {
            // Out of memory: this notice is lost, the periodic search still finds the device.
        }
        return TRUE;
    }
    if (Message == WM_DESTROY)
        ::PostQuitMessage(0);
    return ::DefWindowProcW(Window, Message, WParam, LParam);
}

} // namespace pelto::platform
