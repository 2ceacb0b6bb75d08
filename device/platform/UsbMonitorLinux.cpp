/*
 * Turns udev's netlink messages about whole USB devices into TUsbNotice values. CreateUsbMonitor
 * sets up context, monitor, filter and receiving, and on success hands both udev references to the
 * monitor object, which gives them back when it is destroyed. A caller waits on the descriptor
 * from WaitObject and then calls NextNotice until it returns nothing.
 */
#include "device/platform/UsbMonitor.h"

#include <cstring>
#include <libudev.h>

namespace pelto::platform {
namespace {

// udev's monitor filtered to whole USB devices; its socket is non-blocking.
class TUdevUsbMonitor : public IUsbMonitor {
  public:
    TUdevUsbMonitor(udev* Context, udev_monitor* Monitor) : FContext(Context), FMonitor(Monitor) {}
    ~TUdevUsbMonitor() override {
        udev_monitor_unref(FMonitor);
        udev_unref(FContext);
    }

    // The descriptor belongs to FMonitor, so it is valid only as long as this object lives.
    TWaitObject WaitObject() const override { return {udev_monitor_get_fd(FMonitor)}; }

    std::optional<TUsbNotice> NextNotice() override {
        udev_device* device = udev_monitor_receive_device(FMonitor);
        if (!device)
            return std::nullopt;
        TUsbNotice notice;
        const char* action = udev_device_get_action(device);
        // An action that is absent or neither of these two, such as "change", leaves Change at
        // Other.
        if (action && std::strcmp(action, "add") == 0)
            notice.Change = TUsbChange::Arrival;
        else if (action && std::strcmp(action, "remove") == 0)
            notice.Change = TUsbChange::RemoveComplete;
        const char* subsystem = udev_device_get_subsystem(device);
        const char* type = udev_device_get_devtype(device);
        notice.IsUsbDevice = subsystem && type && std::strcmp(subsystem, "usb") == 0 &&
                             std::strcmp(type, "usb_device") == 0;
        // The action, subsystem and type strings belong to the device, so it is released only
        // after the last comparison.
        udev_device_unref(device);
        return notice;
    }

  private:
    udev* FContext;
    udev_monitor* FMonitor;
};

} // namespace

std::unique_ptr<IUsbMonitor> CreateUsbMonitor() {
    udev* context = udev_new();
    if (!context)
        return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    // The filter has to be added before receiving is enabled, since enabling is what puts it on
    // the socket.
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<TUdevUsbMonitor>(context, monitor);
}

} // namespace pelto::platform
