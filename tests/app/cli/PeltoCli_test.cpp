// The command-line front end as a user runs it: the real program against the local vendor
// server and a folder playing a Pelto.
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace pelto {
namespace {

using namespace std::chrono_literals;

// Runs the real pelto-cli once or more per test and compares three things: the exit status, the
// printed report, and the files left on the folders that play devices. The fixture owns the data
// folder and the vendor server, and Run passes both on with the drive list. Drives are joined by
// colons when there are several. The server also records its requests, which lets a test count
// downloads.
class PeltoCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    }
    // Runs the program with its own data folder, the vendor server and Drives.
    test::CliResult Run(const std::string& Arguments, const std::string& Drives) {
        return test::RunPeltoCli(Arguments, FTemp.Path(), FServer.Url(), Drives);
    }

    test::TempFolder FTemp;
    test::VendorServer FServer;
};

TEST_F(PeltoCliTest, HelpAndBadUsage) {
    const test::CliResult help = Run("--help", "");
    EXPECT_EQ(help.Status, 0);
    for (const char* option : {"--once", "--update", "--repair", "--device", "Exit status"})
        EXPECT_NE(help.Output.find(option), std::string::npos) << option;

    // Each of these is refused with 2. An unknown kind after --update= is an error, whereas flarm
    // is accepted further down; --repair works in the last test, where --once and --device go with
    // it.
    for (const char* bad : {"--bogus", "--update=firmware", "--repair igc", "--interval 0"})
        EXPECT_EQ(Run(bad, "").Status, 2) << bad;
}

TEST_F(PeltoCliTest, OncePassReportsDevicesAndPendingUpdates) {
    test::PeltoDriveFolder drive;
    drive.Install(otPara3);
    const test::CliResult run = Run("--once --no-download", drive.Path());
    // Nothing was installed, so the pending software and airspace give 4.
    EXPECT_EQ(run.Status, 4) << run.Output;
    EXPECT_NE(run.Output.find("Found: Pelto 3 at " + drive.Path() + ", version 1.0"),
              std::string::npos)
        << run.Output;
    // The report for this kind of device has no flarm entry between airspace and maps, unlike the
    // one for otRegular in the next test.
    EXPECT_NE(run.Output.find("software: available (6.1), airspace: available, maps: up to date"),
              std::string::npos)
        << run.Output;

    // The folder is listed as a drive but holds no Pelto, which counts as no device.
    const test::TempFolder empty;
    EXPECT_EQ(Run("--once", empty.Path()).Status, 3);
}

// --once waits for its pass to end, and is told when it has: it does not look every so often
// meanwhile (every answer comes late here, so the pass takes seconds). What it is told
// (other programs' mounts on this machine, their devices) wakes a run without --once alike,
// which runs beside it.
TEST_F(PeltoCliTest, OnceSleepsUntilItsPassHasEnded) {
    FServer.AddFault("/*", "stall_ms=3000");
    const test::TempFolder empty;
    auto start = [&](const std::vector<std::string>& Arguments, const std::string& Home) {
        return std::make_unique<test::CliProcess>(
            Arguments,
            std::map<std::string, std::string>{{"XDG_DATA_HOME", Home + "/data"},
                                               {"XDG_STATE_HOME", Home + "/state"},
                                               {"XDG_CONFIG_HOME", Home + "/config"},
                                               {"XDG_CACHE_HOME", Home + "/cache"},
                                               {"PELTO_VENDOR_URL", FServer.Url()},
                                               {"PELTO_DRIVES", empty.Path()},
                                               {"PELTO_RAPI_LIBRARY", "/nonexistent"}},
            Home);
    };
    const std::unique_ptr<test::CliProcess> once = start({"--once"}, FTemp.Path());
    const test::TempFolder other;
    const std::unique_ptr<test::CliProcess> plain = start({}, other.Path());
    ASSERT_TRUE(test::WaitUntil([&] { return FServer.Requests().size() >= 2; }, 20s));
    const int64_t before = once->MainThreadWakeUps() - plain->MainThreadWakeUps();
    // Not a wait for anything: the time over which the wake-ups are counted, within the
    // first answers' stall. A loop that looked every 100 ms would wake 25 times more.
    std::this_thread::sleep_for(2500ms);
    const int64_t after = once->MainThreadWakeUps();
    ASSERT_GE(after, 0) << "ended before its pass did";
    EXPECT_LE(after - plain->MainThreadWakeUps() - before, 5);
    const std::optional<int> status = once->Wait(60s);
    ASSERT_TRUE(status.has_value()) << once->Output();
    EXPECT_TRUE(WIFEXITED(*status)) << once->Output();
}

TEST_F(PeltoCliTest, OncePassUpdatesEverythingAndSaysSo) {
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    const test::CliResult run = Run("--once --update", drive.Path());
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(test::ReadFile(drive.Path() + "/UpdatePelto.exe"),
              test::ReadFile(test::VendorServer::DemoContentFolder() + "/pelto/UpdatePelto.exe"));
    EXPECT_TRUE(FileExists(drive.Path() + "/Radar/20240601.fln"));
    EXPECT_TRUE(
        FileExists(drive.Path() + "/Airfields and Airspace/Soarix Cloud/Alps_2024-06-01.cub"));
    EXPECT_NE(run.Output.find("software: installed, restart the device, airspace: up to date, "
                              "flarm: up to date, maps: up to date"),
              std::string::npos)
        << run.Output;
    // The demo content names this build's own version: nothing to say about the program.
    EXPECT_EQ(run.Output.find("A newer Pelto Updater"), std::string::npos) << run.Output;
}

// Two devices that need the same airspace and FlarmNet files: each file is fetched once,
// both devices get it, and each device's own download folder holds it.
TEST_F(PeltoCliTest, TwoDevicesShareOneDownloadOfEachFile) {
    test::PeltoDriveFolder first;
    test::PeltoDriveFolder second;
    first.Install(otRegular);
    second.Install(otRegular);
    const test::CliResult run = Run("--once --update", first.Path() + ":" + second.Path());
    EXPECT_EQ(run.Status, 0) << run.Output;
    for (const char* name : {"Alps_2024-06-01.cub", "20240601.fln"}) {
        SCOPED_TRACE(name);
        const auto requests = FServer.Requests();
        // Only GET lines count, so a request for the same file by another method does not spoil
        // the 1.
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&](const std::string& Request) {
                                    return Request.starts_with("GET ") &&
                                           Request.find(name) != std::string::npos;
                                }),
                  1);
        // Searches the whole data folder by file name, so the test does not depend on how the
        // download folders are called. The devices lie outside it and are checked separately
        // below.
        std::vector<std::string> downloaded;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(FTemp.Path() + "/data"))
            if (entry.path().filename() == name)
                downloaded.push_back(entry.path());
        // Has to stop the test on a mismatch, because the next lines read entries 0 and 1.
        ASSERT_EQ(downloaded.size(), 2u);
        EXPECT_NE(downloaded[0], downloaded[1]);
        // The file was fetched once, so the second copy must have been made from the first
        // download and must be complete.
        EXPECT_EQ(test::ReadFile(downloaded[0]), test::ReadFile(downloaded[1]));
    }
    for (const test::PeltoDriveFolder* drive : {&first, &second}) {
        EXPECT_TRUE(FileExists(drive->Path() + "/Radar/20240601.fln"));
        EXPECT_TRUE(
            FileExists(drive->Path() + "/Airfields and Airspace/Soarix Cloud/Alps_2024-06-01.cub"));
    }
}

TEST_F(PeltoCliTest, OneKindOnlyLeavesTheOthersPending) {
    test::PeltoDriveFolder drive;
    drive.Install(otIGC);
    // The device is named with a slash at its end while the drive list has none; both spellings
    // must mean the same device.
    const test::CliResult run =
        Run("--once --update=flarm --device " + drive.Path() + "/", drive.Path());
    // The flarm file was installed, but software and airspace still wait, so the status is 4 and
    // not 0.
    EXPECT_EQ(run.Status, 4) << run.Output;
    EXPECT_TRUE(FileExists(drive.Path() + "/Radar/20240601.fln"));
    EXPECT_FALSE(FileExists(drive.Path() + "/UpdatePelto.exe"));
    EXPECT_TRUE(ListFiles(drive.Path() + "/Airfields and Airspace/Soarix Cloud", "*.cub").empty());
}

TEST_F(PeltoCliTest, RepairWritesThePlaceholderAndTheDeviceIsFoundAgain) {
    test::TempFolder blank;
    // The folder is blank and cannot be recognised as a Pelto, so --device names it and --repair
    // says which kind to make of it.
    const test::CliResult run =
        Run("--once --no-download --repair igc --device " + blank.Path(), blank.Path());
    EXPECT_EQ(run.Status, 4) << run.Output; // repaired, with its software update waiting
    EXPECT_TRUE(FileExistsNoCase(blank.Path(), "2577/MSOARIX.EXE"));
    // The same run must find the device after the repair, with the version taken from the
    // placeholder just written.
    EXPECT_NE(run.Output.find("Found: Pelto IGC at " + blank.Path() + ", version 1.0"),
              std::string::npos)
        << run.Output;
}

} // namespace
} // namespace pelto
