// A medium unmounted while its update runs is a pulled device: the update fails, and nothing
// is written into the folder the medium leaves behind.
#include "tests/support/DispatcherThread.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"
#include "tests/update/UpdateRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace pelto {
namespace {

using namespace std::chrono_literals;

class UpdateThreadUnmountTest : public test::TempDataFolderTest {};

TEST_F(UpdateThreadUnmountTest, UnmountedMediumFailsTheUpdateAndLeavesItsFolderAlone) {
    EnableLog();
    test::TempFolder mountPoint, medium;
    test::ScopedMount mount = test::ScopedMount::Bind(medium.Path(), mountPoint.Path());
    if (!mount.Mounted())
        GTEST_SKIP() << "mounting needs root; the unmount during an update is not tested here";
    test::VendorServer server;
    server.UseAsVendor();
    // The download takes a while: the medium goes before the copy begins.
    server.AddFault("/airspace/Alps_2024-06-01.cub", "stall_ms=1500");

    test::DispatcherThread ui;
    test::OwnedUpdateInfo record;
    record.Info->UpdateType = utAirspace;
    record.Info->UpdateFiles = {"Alps_2024-06-01.cub"};
    TPeltoInfo dev;
    dev.SoftwareType = otRegular;
    dev.SoftwareVersion = 6.0;
    dev.DriveLetter = mountPoint.Path();
    test::UpdateRun run(ui, dev, *record.Info);
    run.Start();
    test::WaitUntil([&] { return !server.Requests().empty(); }, 5s, 10ms);
    ASSERT_TRUE(mount.Unmount());

    ASSERT_TRUE(run.Wait());
    EXPECT_FALSE(run.Result);
    EXPECT_TRUE(std::filesystem::is_empty(mountPoint.Path()));
    EXPECT_TRUE(std::filesystem::is_empty(medium.Path()));
    EXPECT_NE(LogText().find("The medium at " + mountPoint.Path() + " is gone"), std::string::npos);
}

} // namespace
} // namespace pelto
