#include "device/ComponentUSB.h"
#include "foundation/ApplicationException.h"
#include "tests/support/TempDataFolder.h"

#include <stdexcept>

namespace pelto {
namespace {

class ComponentUSBTest : public test::TempDataFolderTest {};

TEST_F(ComponentUSBTest, OnlyWholeDeviceArrivalsAndCompletedRemovalsFire) {
    EnableLog();
    TComponentUSB usb;
    int arrivals = 0, removals = 0;
    usb.OnUSBArrival = [&](TObject* sender) {
        EXPECT_EQ(sender, &usb);
        ++arrivals;
    };
    usb.OnUSBRemove = [&](TObject*) { ++removals; };

    const struct {
        TUsbChange change;
        bool usbDevice;
        int arrivals, removals;
    } cases[] = {
        {TUsbChange::Arrival, true, 1, 0},
        {TUsbChange::Arrival, true, 2, 0}, // a composite device: one call per notice
        {TUsbChange::RemoveComplete, true, 2, 1},
        {TUsbChange::Other, true, 2, 1},    // query-remove, bind, change ...
        {TUsbChange::Arrival, false, 2, 1}, // a volume or an interface, not a USB device
        {TUsbChange::RemoveComplete, false, 2, 1},
    };
    for (const auto& c : cases) {
        usb.DeviceChange(c.change, c.usbDevice);
        EXPECT_EQ(arrivals, c.arrivals);
        EXPECT_EQ(removals, c.removals);
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("[UsbWait] Thrd["), std::string::npos);
    EXPECT_NE(log.find("]: USB arrival detected\r\n"), std::string::npos);
    EXPECT_NE(log.find("]: USB removal detected\r\n"), std::string::npos);
}

TEST_F(ComponentUSBTest, UnassignedEventsAndThrowingHandlersAreSafe) {
    TComponentUSB usb;
    usb.DeviceChange(TUsbChange::Arrival, true); // nothing assigned

    static TObject* reportedSender = nullptr;
    SetApplicationExceptionHandler(
        [](TObject* sender, std::exception_ptr) { reportedSender = sender; });
    usb.OnUSBRemove = [](TObject*) { throw std::runtime_error("handler failed"); };
    EXPECT_NO_THROW(usb.DeviceChange(TUsbChange::RemoveComplete, true));
    EXPECT_EQ(reportedSender, &usb);
    SetApplicationExceptionHandler(nullptr);
}

TEST_F(ComponentUSBTest, MonitorNeverBlocksItsLoop) {
    // Whether the system offers a monitor here or not, serving it with nothing waiting
    // returns at once and fires nothing.
    TComponentUSB usb;
    int fired = 0;
    usb.OnUSBArrival = [&](TObject*) { ++fired; };
    EXPECT_GE(usb.NoticeWaitObject().Native, -1);
    usb.HandleNotices();
    EXPECT_EQ(fired, 0);
}

} // namespace
} // namespace pelto
