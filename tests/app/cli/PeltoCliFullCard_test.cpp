// The command-line front end updating a Pelto whose card is full.
#include "device/drive/DeviceFileWriter.h"
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/SmallTmpfsDrive.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WriteInAnotherProcess.h"
#include "update/catalogues/MapCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// What another program is writing onto the card at that moment is no leftover: it stays,
// and that program's write ends well.
TEST(PeltoCliFullCardTest, AnotherProgramsWriteInProgressIsNoLeftover) {
    if (!test::PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    drive.WriteFile("Maps/Africa.cit.pelto-part", "left by a pulled card");
    const std::string map(256 << 10, 'e');
    test::WriteInAnotherProcess other(drive.Path() + "/Maps/Europe.cit", map);
    ASSERT_TRUE(other.Writing());

    const test::TempFolder home;
    const test::VendorServer server;
    const test::CliResult run =
        test::RunPeltoCli("--once --update=software", home.Path(), server.Url(), drive.Path());
    EXPECT_NE(run.Output.find("software update of Pelto (" + drive.Path() + "/) finished"),
              std::string::npos)
        << run.Output;
    EXPECT_FALSE(FileExists(drive.Path() + "/Maps/Africa.cit.pelto-part"));
    EXPECT_TRUE(FileExists(drive.Path() + "/Maps/Europe.cit" + PartialFileSuffix));
    EXPECT_TRUE(other.Finish());
    EXPECT_EQ(test::ReadFile(drive.Path() + "/Maps/Europe.cit"), map);
}

// A map that the server lacks costs that map alone: the update goes on with the next. A card
// without room for another file ends it: the next map is not even fetched. Either way the log
// says why. (Maps are offered on cards of 4 GiB or more; the tmpfs takes no room until written.)
TEST(PeltoCliFullCardTest, AFullCardEndsTheMapsUpdateWhereAMissingMapDoesNot) {
    if (!test::PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    const std::string content = test::VendorServer::DemoContentFolder() + "/cit/Pelto6/";
    const struct {
        const char* Name;
        bool Full;
        const char* Fault; // on the first missing map
        bool NextFetched;
        const char* Logged;
    } cases[] = {
        {"missing on the server", false, "status=404&method=GET", true, "(not found)"},
        {"no room on the card", true, "", false, "No space left on device (device full)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::SmallTmpfsDrive drive(int64_t{4} << 30, 64);
        if (!drive.Mounted())
            GTEST_SKIP() << drive.SkipReason();
        drive.Install(otRegular);
        drive.SetMajorVersion('6');
        for (const std::string& name : GetLatestMaps())
            if (name != "Europe.cit" && name != "NorthAsia.cit")
                drive.WriteFile("Maps/" + name, test::ReadFile(content + name));
        if (c.Full)
            drive.LeaveNoFreeEntries();

        const test::TempFolder home;
        const std::string logs = home.Path() + "/data/Halvane/Pelto Updater/Logs";
        std::filesystem::create_directories(logs); // the log is kept where its folder is
        test::VendorServer server;
        if (*c.Fault)
            server.AddFault("/cit/Pelto6/Europe.cit", c.Fault);
        const test::CliResult run =
            test::RunPeltoCli("--once --update=maps", home.Path(), server.Url(), drive.Path());
        EXPECT_NE(run.Output.find("maps update of Pelto (" + drive.Path() + "/) failed"),
                  std::string::npos)
            << run.Output;
        const std::vector<std::string> requests = server.Requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [](const std::string& Request) {
                                    return Request.rfind("GET /cit/Pelto6/NorthAsia.cit ", 0) == 0;
                                }),
                  c.NextFetched ? 1 : 0)
            << ::testing::PrintToString(requests);
        EXPECT_EQ(FileExists(drive.Path() + "/Maps/NorthAsia.cit"), c.NextFetched);
        EXPECT_FALSE(FileExists(drive.Path() + "/Maps/Europe.cit"));
        const std::string log = test::ReadFile(logs + "/main.log");
        EXPECT_NE(log.find("Update of maps failed for Pelto (" + drive.Path() + "/): "),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(c.Logged), std::string::npos) << log;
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
