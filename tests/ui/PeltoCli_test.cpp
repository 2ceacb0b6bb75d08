// The command-line front end as a user runs it: the real program against the local vendor
// server and a folder playing a Pelto.
#include "foundation/FileUtils.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace pelto {
namespace {

// Output holds standard output alone, as Run discards standard error. Status is -1 when the
// command did not exit normally.
struct CliRun {
    int Status = -1;
    std::string Output;
};

// GoogleTest makes a new fixture object for each test, so every test has its own server and data
// folder, while several runs within one test share them.
class PeltoCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!FileExists(Program()))
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    }
    static std::string Program() { return std::string(PELTO_BINARY_DIR) + "/ui/cli/pelto-cli"; }

    // Runs the program with its own data folder, the vendor server and Drives.
    CliRun Run(const std::string& Arguments, const std::string& Drives) {
        const std::string out = FTemp.Path() + "/out.txt";
        // A program that hangs is ended after 60 seconds, and the test then sees timeout's status
        // 124 instead of one of the program's own.
        const std::string command =
            "env XDG_DATA_HOME='" + FTemp.Path() + "/data'" + " PELTO_VENDOR_URL='" +
            FServer.Url() + "'" + " PELTO_DRIVES='" + Drives + "' PELTO_RAPI_LIBRARY=/nonexistent" +
            " timeout 60 '" + Program() + "' " + Arguments + " >'" + out + "' 2>/dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(out)};
    }

    test::TempFolder FTemp;
    test::VendorServer FServer;
};

TEST_F(PeltoCliTest, HelpAndBadUsage) {
    const CliRun help = Run("--help", "");
    EXPECT_EQ(help.Status, 0);
    for (const char* option : {"--once", "--update", "--repair", "--device", "Exit status"})
        EXPECT_NE(help.Output.find(option), std::string::npos) << option;

    // The repair option is refused as it stands here; the repair test below gets it accepted with
    // a device named beside it.
    for (const char* bad : {"--bogus", "--update=firmware", "--repair igc", "--interval 0"})
        EXPECT_EQ(Run(bad, "").Status, 2) << bad;
}

TEST_F(PeltoCliTest, OncePassReportsDevicesAndPendingUpdates) {
    test::PeltoDriveFolder drive;
    // The installed placeholder reports version 1.0, older than the 6.1 on offer, so with
    // downloads off the software stays "available" and the pass ends with 4.
    drive.Install(otPara3);
    const CliRun run = Run("--once --no-download", drive.Path());
    EXPECT_EQ(run.Status, 4) << run.Output;
    EXPECT_NE(run.Output.find("Found: Pelto 3 at " + drive.Path() + ", version 1.0"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("software: available (6.1), airspace: available, maps: up to date"),
              std::string::npos)
        << run.Output;

    // A drive folder without a Pelto in it gives a status of its own, 3, apart from the 4 for
    // waiting updates.
    const test::TempFolder empty;
    EXPECT_EQ(Run("--once", empty.Path()).Status, 3);
}

TEST_F(PeltoCliTest, OncePassUpdatesEverythingAndSaysSo) {
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    const CliRun run = Run("--once --update", drive.Path());
    EXPECT_EQ(run.Status, 0) << run.Output;
    // Comparing the contents, not just looking for the file, also catches a download that was cut
    // short or altered on its way to the drive.
    EXPECT_EQ(test::ReadFile(drive.Path() + "/UpdatePelto.exe"),
              test::ReadFile(test::VendorServer::DemoContentFolder() + "/pelto/UpdatePelto.exe"));
    EXPECT_TRUE(FileExists(drive.Path() + "/Radar/20240601.fln"));
    EXPECT_TRUE(
        FileExists(drive.Path() + "/Airfields and Airspace/Soarix Cloud/Alps_2024-06-01.cub"));
    // Software ends in a state of its own, since the device still has to be restarted, yet the
    // exit status is 0 as nothing is left to fetch.
    EXPECT_NE(run.Output.find("software: installed, restart the device, airspace: up to date, "
                              "flarm: up to date, maps: up to date"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("not started"), std::string::npos) << run.Output;
}

TEST_F(PeltoCliTest, OneKindOnlyLeavesTheOthersPending) {
    test::PeltoDriveFolder drive;
    drive.Install(otIGC);
    // The device is named with a trailing slash that PELTO_DRIVES lacks, so the run also shows
    // that both spellings mean the same drive.
    const CliRun run = Run("--once --update=flarm --device " + drive.Path() + "/", drive.Path());
    EXPECT_EQ(run.Status, 4) << run.Output;
    EXPECT_TRUE(FileExists(drive.Path() + "/Radar/20240601.fln"));
    // The status alone would not tell which kinds were left out, so the drive is checked for files
    // of the other two.
    EXPECT_FALSE(FileExists(drive.Path() + "/UpdatePelto.exe"));
    EXPECT_TRUE(ListFiles(drive.Path() + "/Airfields and Airspace/Soarix Cloud", "*.cub").empty());
}

TEST_F(PeltoCliTest, RepairWritesThePlaceholderAndTheDeviceIsFoundAgain) {
    // Holds no files at all, so only the repair can make this folder a device; the pass that
    // follows in the same run then has to find it as the kind asked for.
    test::TempFolder blank;
    const CliRun run =
        Run("--once --no-download --repair igc --device " + blank.Path(), blank.Path());
    EXPECT_EQ(run.Status, 4) << run.Output; // repaired, with its software update waiting
    EXPECT_TRUE(FileExistsNoCase(blank.Path(), "2577/MSOARIX.EXE"));
    EXPECT_NE(run.Output.find("Found: Pelto IGC at " + blank.Path() + ", version 1.0"),
              std::string::npos)
        << run.Output;
}

} // namespace
} // namespace pelto
