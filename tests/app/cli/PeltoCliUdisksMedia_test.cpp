// A card mounted by udisks2 the way a desktop mounts it is found by a running pelto-cli that
// was told of no folder, and its unmount is noticed; a disk that udisks2 counts as the
// machine's own is left alone even though it holds a Pelto.
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/UdisksDesktop.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>

namespace pelto {
namespace {

using namespace std::chrono_literals;

// An ext4 image (the file systems of cards need drivers udisks2 does not start here) that
// holds a Pelto of Kind; empty when mkfs.ext4 cannot make one.
std::string PeltoImage(const test::TempFolder& Folder, const std::string& Label, TPeltoType Kind) {
    test::PeltoDriveFolder content;
    content.Install(Kind);
    const std::string image = Folder.Path() + "/" + Label + ".img";
    const test::ToolResult made =
        test::RunTool("mkfs.ext4 -q -L " + Label + " -d " + content.Path() + " " + image + " 16M");
    return made.Ok() ? image : std::string();
}

TEST(PeltoCliUdisksMediaTest, DesktopMountedCardIsFoundAndItsUnmountNoticed) {
    if (!FileExists(test::CliProcess::Program()))
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    test::UdisksDesktop desktop;
    if (!desktop.Running())
        PELTO_SKIP_OR_FAIL(desktop.ToolMissing()) << desktop.SkipReason();
    const test::TempFolder images;
    const std::string cardImage = PeltoImage(images, "PELTOCARD", otIGC);
    const std::string diskImage = PeltoImage(images, "PELTODISK", otRegular);
    if (cardImage.empty() || diskImage.empty())
        PELTO_SKIP_MISSING_TOOL() << "mkfs.ext4 (e2fsprogs) cannot make an image with content here";
    const std::string card = desktop.SetUpLoop(cardImage, /*UserMedium=*/true);
    const std::string disk = desktop.SetUpLoop(diskImage, /*UserMedium=*/false);
    ASSERT_FALSE(card.empty());
    ASSERT_FALSE(disk.empty());
    ASSERT_TRUE(test::WaitUntil([&] { return desktop.HintSystem(card) == "false"; }))
        << "udisks2 takes the card for a system device";
    ASSERT_EQ(desktop.HintSystem(disk), "true");

    const test::TempFolder temp;
    test::VendorServer server;
    server.OfferProgramVersion("2.4");
    test::CliProcess cli({"--no-download", "--interval", "600"},
                         {{"XDG_DATA_HOME", temp.Path() + "/data"},
                          {"PELTO_VENDOR_URL", server.Url()},
                          {"PELTO_DRIVES", ""},
                          {"PELTO_SYSTEM_MEDIA", "1"},
                          {"DBUS_SYSTEM_BUS_ADDRESS", desktop.BusAddress()},
                          {"PELTO_RAPI_LIBRARY", "/nonexistent"}},
                         temp.Path());
    ASSERT_TRUE(cli.WaitForOutput("Looking for Pelto devices", 10s)) << cli.Output();
    // The first pass has ended once the newer program was reported; the loop then sleeps
    // ten minutes, and only the mount wakes it.
    ASSERT_TRUE(cli.WaitForOutput("A newer Pelto Updater is published: 2.4", 20s)) << cli.Output();

    const std::string diskPoint = desktop.Mount(disk);
    const std::string cardPoint = desktop.Mount(card);
    ASSERT_FALSE(diskPoint.empty());
    ASSERT_FALSE(cardPoint.empty());
    EXPECT_TRUE(cardPoint.starts_with("/media/")) << cardPoint;
    const std::string found = "Found: Pelto IGC at " + cardPoint + ", version 1.0";
    EXPECT_TRUE(cli.WaitForOutput(found, 20s)) << cli.Output();

    ASSERT_TRUE(desktop.Unmount(card));
    EXPECT_TRUE(cli.WaitForOutput("Gone: Pelto IGC at " + cardPoint, 20s)) << cli.Output();
    EXPECT_EQ(cli.Output().find(diskPoint), std::string::npos) << cli.Output();

    cli.Signal(SIGINT);
    const std::optional<int> status = cli.Wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status)) << cli.Output();
}

} // namespace
} // namespace pelto
