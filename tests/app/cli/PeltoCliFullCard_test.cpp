// The command-line front end updating a Pelto whose card is full.
#include "tests/support/PeltoCliRun.h"
#include "tests/support/SmallTmpfsDrive.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

TEST(PeltoCliFullCardTest, UpdatesThatDoNotFitFailAndLeaveTheCardAsItWas) {
    if (!test::PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    test::SmallTmpfsDrive drive;
    if (!drive.Mounted())
        GTEST_SKIP() << drive.SkipReason();
    drive.Install(otRegular);
    drive.WriteFile("Airfields and Airspace/Soarix Cloud/Alps_2024-05-15.cub", "old alps");
    drive.WriteFile("Radar/20130515.fln", "old flarm");
    // Comes after the older files are written, as they would find no room later; the snapshot then
    // includes whatever fills the card.
    drive.LeaveFree(0);
    const auto before = drive.Contents();

    // The program's data folder is apart from the drive, so the full card does not limit what is
    // stored there.
    const test::TempFolder home;
    const test::VendorServer server;
    const test::CliResult run =
        test::RunPeltoCli("--once --update", home.Path(), server.Url(), drive.Path());
    EXPECT_NE(run.Status, 0) << run.Output;
    EXPECT_NE(run.Status, 3) << run.Output; // the device was found
    // Equal contents mean that the old files survived and no partly written one stayed behind.
    EXPECT_EQ(drive.Contents(), before);
}

} // namespace
} // namespace pelto
