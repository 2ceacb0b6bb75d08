/*
 * Turns what libudev knows about block devices into plain descriptions. The factory opens a udev
 * context and a monitor on it and hands both to one object, which keeps them until it is
 * destroyed. Notices are drained from the monitor's socket, while the present devices are scanned
 * anew through the context; both paths build their results with the same helper.
 */
#include "device/platform/BlockMonitor.h"

#include <cstring>
#include <libudev.h>
#include <sys/sysmacros.h>

namespace pelto::platform {
namespace {

std::string Property(udev_device* Device, const char* Name) {
    // The text belongs to Device, so it is copied before the caller drops its reference; a
    // property that is not set gives an empty string.
    const char* value = udev_device_get_property_value(Device, Name);
    return value ? value : "";
}

TDeviceNumber NumberOf(udev_device* Device) {
    const dev_t number = udev_device_get_devnum(Device);
    return {major(number), minor(number)};
}

TUnmountedDevice Describe(udev_device* Device) {
    TUnmountedDevice described;
    const char* name = udev_device_get_sysname(Device);
    described.Name = name ? name : "";
    described.Number = NumberOf(Device);
    described.Disk = described.Number;
    const char* type = udev_device_get_devtype(Device);
    // A partition also carries the number of its whole disk: sda1 at 8:1 gets Disk 8:0. The parent
    // is borrowed from Device and must not be unreferenced.
    if (type && std::strcmp(type, "partition") == 0)
        if (udev_device* disk =
                udev_device_get_parent_with_subsystem_devtype(Device, "block", "disk"))
            described.Disk = NumberOf(disk);
    described.FsUsage = Property(Device, "ID_FS_USAGE");
    described.FsType = Property(Device, "ID_FS_TYPE");
    described.Label = Property(Device, "ID_FS_LABEL");
    return described;
}

class TUdevBlockMonitor : public IBlockMonitor {
  public:
    TUdevBlockMonitor(udev* Context, udev_monitor* Monitor)
        : FContext(Context), FMonitor(Monitor) {}
    ~TUdevBlockMonitor() override {
        udev_monitor_unref(FMonitor);
        udev_unref(FContext);
    }

    TWaitObject WaitObject() const override { return {udev_monitor_get_fd(FMonitor)}; }

    std::vector<TBlockNotice> TakeNotices() override {
        std::vector<TBlockNotice> notices;
        // libudev's monitor socket does not block: a null device ends the loop once nothing is
        // waiting.
        while (udev_device* device = udev_monitor_receive_device(FMonitor)) {
            TBlockNotice notice;
            notice.Device = Describe(device);
            const char* action = udev_device_get_action(device);
            // A disk that holds only a partition table has no ID_FS_TYPE, so even its "add" counts
            // as gone.
            notice.Gone =
                (action && std::strcmp(action, "remove") == 0) || notice.Device.FsType.empty();
            udev_device_unref(device);
            notices.push_back(std::move(notice));
        }
        return notices;
    }

    std::vector<TUnmountedDevice> Present() override {
        std::vector<TUnmountedDevice> devices;
        udev_enumerate* list = udev_enumerate_new(FContext);
        if (!list)
            return devices;
        udev_enumerate_add_match_subsystem(list, "block");
        udev_enumerate_scan_devices(list);
        for (udev_list_entry* entry = udev_enumerate_get_list_entry(list); entry;
             entry = udev_list_entry_get_next(entry)) {
            // Null when the device went away after the scan. Devices without a file system stay in
            // this list.
            udev_device* device =
                udev_device_new_from_syspath(FContext, udev_list_entry_get_name(entry));
            if (!device)
                continue;
            devices.push_back(Describe(device));
            udev_device_unref(device);
        }
        udev_enumerate_unref(list);
        return devices;
    }

  private:
    udev* FContext;
    udev_monitor* FMonitor;
};

} // namespace

std::unique_ptr<IBlockMonitor> CreateBlockMonitor() {
    udev* context = udev_new();
    if (!context)
        return nullptr;
    // udev's own notices come after its probe, with the file system it found.
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    // The filter is set before receiving starts, so that notices of other subsystems are not
    // queued.
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "block", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<TUdevBlockMonitor>(context, monitor);
}

} // namespace pelto::platform
