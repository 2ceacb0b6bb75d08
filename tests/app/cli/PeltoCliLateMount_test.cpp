// A medium mounted after pelto-cli started (as a desktop mounts it, seconds after the USB
// notice) is found at once, not at the next ten-minute pass, and its unmount is noticed too.
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace pelto {
namespace {

using namespace std::chrono_literals;

TEST(PeltoCliLateMountTest, MountedMediumIsReportedAndItsUnmountToo) {
    if (!FileExists(test::CliProcess::Program()))
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    test::TempFolder temp, mountPoint;
    test::PeltoDriveFolder medium;
    medium.Install(otIGC);
    {
        // Mounting needs root: find out before the program starts.
        test::ScopedMount probe = test::ScopedMount::Tmpfs(mountPoint.Path(), 1 << 20);
        if (!probe.Mounted())
            GTEST_SKIP() << "mounting needs root; the late mount is not tested here";
    }
    test::VendorServer server;
    server.OfferProgramVersion("2.4");
    test::CliProcess cli({"--no-download", "--interval", "600"},
                         {{"XDG_DATA_HOME", temp.Path() + "/data"},
                          {"XDG_CONFIG_HOME", temp.Path() + "/data"},
                          {"XDG_STATE_HOME", temp.Path() + "/data"},
                          {"XDG_CACHE_HOME", temp.Path() + "/data"},
                          {"PELTO_VENDOR_URL", server.Url()},
                          {"PELTO_DRIVES", mountPoint.Path()},
                          {"PELTO_RAPI_LIBRARY", "/nonexistent"}},
                         temp.Path());
    ASSERT_TRUE(cli.WaitForOutput("Looking for Pelto devices", 10s)) << cli.Output();
    // The first pass has ended once the newer program was reported; the loop then sleeps
    // ten minutes.
    ASSERT_TRUE(cli.WaitForOutput("A newer Pelto Updater is published: 2.4", 20s)) << cli.Output();

    test::ScopedMount mounted = test::ScopedMount::Bind(medium.Path(), mountPoint.Path());
    ASSERT_TRUE(mounted.Mounted());
    const std::string found = "Found: Pelto IGC at " + mountPoint.Path() + ", version 1.0";
    EXPECT_TRUE(cli.WaitForOutput(found, 20s)) << cli.Output();

    ASSERT_TRUE(mounted.Unmount());
    EXPECT_TRUE(cli.WaitForOutput("Gone: Pelto IGC at " + mountPoint.Path(), 20s)) << cli.Output();

    cli.Signal(SIGINT);
    const std::optional<int> status = cli.Wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status)) << cli.Output();
}

} // namespace
} // namespace pelto
