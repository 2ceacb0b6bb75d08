// The command-line front end updating a Pelto whose card is full.
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/SmallTmpfsDrive.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <string>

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
    drive.LeaveFree(0);
    const auto before = drive.Contents();

    const test::TempFolder home;
    const test::VendorServer server;
    const test::CliResult run =
        test::RunPeltoCli("--once --update", home.Path(), server.Url(), drive.Path());
    EXPECT_NE(run.Status, 0) << run.Output;
    EXPECT_NE(run.Status, 3) << run.Output; // the device was found
    EXPECT_EQ(drive.Contents(), before);
}

// A card pulled during a large copy keeps the copy's temporary file, which fills it. The next
// update of that card removes it before counting the space, wherever the updates left it, and
// so fits where the leftover alone was in the way.
TEST(PeltoCliFullCardTest, LeftoversOfAnEarlierWriteCountAsFreeSpace) {
    if (!test::PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    for (const std::string leftover :
         {"UpdatePelto.exe.pelto-part", "Maps/Europe.cit.pelto-part",
          "Airfields and Airspace/Soarix Cloud/Alps_2024-06-01.cub.pelto-part"}) {
        SCOPED_TRACE(leftover);
        test::SmallTmpfsDrive drive;
        if (!drive.Mounted())
            GTEST_SKIP() << drive.SkipReason();
        drive.Install(otRegular);
        drive.WriteFile(leftover, std::string(256 << 10, 'p'));
        drive.LeaveFree(0);

        const test::TempFolder home;
        const test::VendorServer server;
        const test::CliResult run =
            test::RunPeltoCli("--once --update=software", home.Path(), server.Url(), drive.Path());
        EXPECT_NE(run.Output.find("software update of Pelto (" + drive.Path() + "/) finished"),
                  std::string::npos)
            << run.Output;
        EXPECT_EQ(
            test::ReadFile(drive.Path() + "/UpdatePelto.exe"),
            test::ReadFile(test::VendorServer::DemoContentFolder() + "/pelto/UpdatePelto.exe"));
        EXPECT_FALSE(FileExists(drive.Path() + "/" + leftover));
    }
}

// The same at the club's station: the card's updates end well, and the card is let go.
TEST(PeltoCliFullCardTest, TheStationRemovesLeftoversBeforeCountingTheSpace) {
    if (!test::PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    test::SmallTmpfsDrive drive;
    if (!drive.Mounted())
        GTEST_SKIP() << drive.SkipReason();
    drive.Install(otRegular);
    drive.WriteFile("UpdatePelto.exe.pelto-part", std::string(512 << 10, 'p'));
    drive.LeaveFree(0);

    const test::TempFolder home;
    const test::VendorServer server;
    std::map<std::string, std::string> environment = test::PeltoCliEnvironment(
        home.Path(), server.Url(), drive.Path(), {{"PELTO_JOURNAL", "0"}});
    test::CliProcess station({"--station", "--interval", "1"}, environment, home.Path());
    const std::string done = "PELTO_EVENT=done PELTO_DEVICE=" + drive.Path();
    ASSERT_TRUE(station.WaitForOutput(done, std::chrono::seconds(60))) << station.Output();
    const std::string out = station.Output();
    EXPECT_NE(out.find("PELTO_UPDATE=software PELTO_RESULT=ok"), std::string::npos) << out;
    EXPECT_EQ(test::ReadFile(drive.Path() + "/UpdatePelto.exe"),
              test::ReadFile(test::VendorServer::DemoContentFolder() + "/pelto/UpdatePelto.exe"));
    EXPECT_FALSE(FileExists(drive.Path() + "/UpdatePelto.exe.pelto-part"));
    station.Signal(SIGTERM);
    EXPECT_TRUE(station.Wait(std::chrono::seconds(20)).has_value());
}

} // namespace
} // namespace pelto
