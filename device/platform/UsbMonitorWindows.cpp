#include "device/platform/UsbMonitor.h"

#include "device/platform/NoticeWindowWindows.h"

namespace pelto::platform {
namespace {

// The design's hidden window, registered for the USB device-interface class. Volume
// broadcasts reach it as well; they are no USB device and so fire nothing.
class TWindowUsbMonitor : public IUsbMonitor {
  public:
    explicit TWindowUsbMonitor(std::unique_ptr<TNoticeWindow> Window)
        : FWindow(std::move(Window)) {}

    TWaitObject WaitObject() const override { return FWindow->WaitObject(); }

    std::optional<TUsbNotice> NextNotice() override {
        const std::optional<TDeviceBroadcast> broadcast = FWindow->Next();
        if (!broadcast)
            return std::nullopt;
        TUsbNotice notice;
        notice.Change = broadcast->Event == DBT_DEVICEARRIVAL          ? TUsbChange::Arrival
                        : broadcast->Event == DBT_DEVICEREMOVECOMPLETE ? TUsbChange::RemoveComplete
                                                                       : TUsbChange::Other;
        notice.IsUsbDevice = broadcast->DeviceType == DBT_DEVTYP_DEVICEINTERFACE;
        return notice;
    }

  private:
    std::unique_ptr<TNoticeWindow> FWindow;
};

} // namespace

std::unique_ptr<IUsbMonitor> CreateUsbMonitor() {
    // Only what may fire an event is queued: query-remove, configuration changes and the
    // like say nothing to the program.
    auto window = TNoticeWindow::Create(
        [](const TDeviceBroadcast& Broadcast) {
            return Broadcast.DeviceType == DBT_DEVTYP_DEVICEINTERFACE;
        },
        true);
    if (!window)
        return nullptr;
    return std::make_unique<TWindowUsbMonitor>(std::move(window));
}

} // namespace pelto::platform
