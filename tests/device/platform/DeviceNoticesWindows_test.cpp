// The hidden windows' device-change notices, as TComponentUSB's loop serves them. Wine never
// sends a device-interface notice (tried under Wine only): the test sends the same
// WM_DEVICECHANGE the system would, and a volume broadcast for a drive that Wine's mount
// manager made removable.
#include "device/ComponentUSB.h"
#include "device/platform/MountMonitor.h"
#include "foundation/platform/WideText.h"
#include "tests/support/TempDataFolder.h"
#include "tools/wine-device/WineDrives.h"

#include <windows.h>

#include <dbt.h>
#include <gtest/gtest.h>

namespace pelto {
namespace {

// A letter of its own, so that no other test of the shared prefix meets it.
constexpr wchar_t Letter = L'r';

class DeviceNoticesTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        test::TempDataFolderTest::SetUp();
        EnableLog();
    }
    void TearDown() override {
        std::string error;
        winetest::DefineRemovableDrive(Letter, {}, error);
        test::TempDataFolderTest::TearDown();
    }

    // Serves the component's two wait objects as its loop would, until nothing is waiting.
    // SendMessage returns once the window has queued the notice, so what is queued then is
    // all there is.
    static void Serve(TComponentUSB& Usb) {
        for (;;) {
            const HANDLE handles[] = {reinterpret_cast<HANDLE>(Usb.NoticeWaitObject().Native),
                                      reinterpret_cast<HANDLE>(Usb.MountWaitObject().Native)};
            const DWORD ready = ::WaitForMultipleObjects(2, handles, FALSE, 0);
            if (ready == WAIT_OBJECT_0)
                Usb.HandleNotices();
            else if (ready == WAIT_OBJECT_0 + 1)
                Usb.HandleMountChanges();
            else
                return;
        }
    }
};

TEST_F(DeviceNoticesTest, DeviceInterfaceArrivalsAndCompletedRemovalsFire) {
    TComponentUSB usb;
    ASSERT_TRUE(usb.NoticeWaitObject().Valid());
    ASSERT_TRUE(usb.MountWaitObject().Valid());
    int arrivals = 0, removals = 0;
    usb.OnUSBArrival = [&](TObject*) { ++arrivals; };
    usb.OnUSBRemove = [&](TObject*) { ++removals; };

    const struct {
        WPARAM event;
        int arrivals, removals;
    } cases[] = {
        {DBT_DEVICEARRIVAL, 1, 0},
        {DBT_DEVICEARRIVAL, 2, 0}, // a composite device: one call per notice
        {DBT_DEVICEQUERYREMOVE, 2, 0},
        {DBT_DEVICEREMOVEPENDING, 2, 0},
        {DBT_DEVICEREMOVECOMPLETE, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // The component's two windows: USB notices and volumes.
        EXPECT_EQ(winetest::SendDeviceNotice(c.event, 0, ::GetCurrentProcessId()), 2);
        Serve(usb);
        EXPECT_EQ(arrivals, c.arrivals);
        EXPECT_EQ(removals, c.removals);
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("]: USB arrival detected\r\n"), std::string::npos);
    EXPECT_NE(log.find("]: USB removal detected\r\n"), std::string::npos);
}

TEST_F(DeviceNoticesTest, AMediumThatComesToARemovableLetterIsAMount) {
    // A card pushed into a reader that was plugged in before: a volume broadcast alone. Only
    // this test's letter is looked at: Wine tells of the drives of other tests too.
    const std::unique_ptr<platform::IMountMonitor> monitor = platform::CreateMountMonitor({}, true);
    ASSERT_TRUE(monitor);
    const auto changesOfR = [&monitor] {
        std::vector<platform::TMountChange> changes;
        const HANDLE marked = reinterpret_cast<HANDLE>(monitor->WaitObject().Native);
        while (::WaitForSingleObject(marked, 0) == WAIT_OBJECT_0)
            for (const platform::TMountChange& change : monitor->TakeChanges())
                if (change.MountPoint == "R:\\")
                    changes.push_back(change);
        return changes;
    };
    test::TempFolder card;
    const std::string unixFolder = winetest::UnixPathOf(platform::WideFromUtf8(card.Path()));
    std::string error;
    ASSERT_TRUE(winetest::DefineRemovableDrive(Letter, unixFolder, error)) << error;
    const DWORD mask = 1u << (Letter - L'a');
    const DWORD self = ::GetCurrentProcessId();
    EXPECT_EQ(winetest::SendDeviceNotice(DBT_DEVICEARRIVAL, mask, self), 1);
    std::vector<platform::TMountChange> changes = changesOfR();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].Mounted);
    // The same medium again is no change.
    winetest::SendDeviceNotice(DBT_DEVICEARRIVAL, mask, self);
    EXPECT_TRUE(changesOfR().empty());
    ASSERT_TRUE(winetest::DefineRemovableDrive(Letter, {}, error)) << error;
    winetest::SendDeviceNotice(DBT_DEVICEREMOVECOMPLETE, mask, self);
    changes = changesOfR();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].Mounted);
}

} // namespace
} // namespace pelto
