// Mounts and unmounts reach the USB component as device changes: a desktop mounts a medium
// seconds after the USB notice.
#include "device/ComponentUSB.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/TempDataFolder.h"

#include <poll.h>

namespace pelto {
namespace {

class MountNoticesTest : public test::TempDataFolderTest {
  protected:
    // Whether the mount table signalled a change within a few seconds.
    static bool TableChanged(const TComponentUSB& Usb) {
        pollfd fd{static_cast<int>(Usb.MountWaitObject().Native), POLLPRI, 0};
        return ::poll(&fd, 1, 5000) == 1 && (fd.revents & POLLPRI);
    }
};

TEST_F(MountNoticesTest, WatchedMountsAreArrivalsAndUnmountsRemovals) {
    EnableLog();
    test::TempFolder watched, elsewhere;
    test::ScopedPeltoDrives drives(watched.Path() + "/:/nonexistent/folder");
    TComponentUSB usb;
    ASSERT_TRUE(usb.MountWaitObject().Valid()) << "no mount table to watch";
    int arrivals = 0, removals = 0;
    usb.OnUSBArrival = [&](TObject*) { ++arrivals; };
    usb.OnUSBRemove = [&](TObject*) { ++removals; };

    // A mount that is neither removable nor named changes the table but is no device change.
    test::ScopedMount other = test::ScopedMount::Tmpfs(elsewhere.Path(), 1 << 20);
    if (!other.Mounted())
        GTEST_SKIP() << "mounting needs root; mount notices are not tested here";
    ASSERT_TRUE(TableChanged(usb));
    usb.HandleMountChanges();
    EXPECT_EQ(arrivals, 0);

    test::ScopedMount medium = test::ScopedMount::Tmpfs(watched.Path(), 1 << 20);
    ASSERT_TRUE(medium.Mounted());
    ASSERT_TRUE(TableChanged(usb));
    usb.HandleMountChanges();
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(removals, 0);

    ASSERT_TRUE(medium.Unmount());
    ASSERT_TRUE(TableChanged(usb));
    usb.HandleMountChanges();
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(removals, 1);
    // Nothing waiting: serving again fires nothing.
    usb.HandleMountChanges();
    EXPECT_EQ(removals, 1);

    const std::string log = LogText();
    EXPECT_NE(log.find("]: USB arrival detected\r\n"), std::string::npos);
    EXPECT_NE(log.find("]: USB removal detected\r\n"), std::string::npos);
}

} // namespace
} // namespace pelto
