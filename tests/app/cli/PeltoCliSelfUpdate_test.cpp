// pelto-cli and a newer version of the program: it says so, in its output and its exit
// status, and fetches nothing for it; the package manager installs it.
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

constexpr char Advice[] = "Pelto Updater 2.4 is available; to install it: sudo apt update && "
                          "sudo apt install pelto-updater";

class PeltoCliSelfUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        FServer.OfferProgramVersion("2.4");
    }

    // No request for a program package of any kind: no setup, no repository file.
    void ExpectNothingFetchedForTheProgram() {
        for (const std::string& request : FServer.Requests())
            EXPECT_TRUE(request.find("PeltoUpdater") == std::string::npos &&
                        request.find(".deb") == std::string::npos &&
                        request.find("/apt/") == std::string::npos)
                << request;
    }

    test::TempFolder FTemp;
    test::VendorServer FServer;
};

TEST_F(PeltoCliSelfUpdateTest, ANewerProgramIsReportedWithItsOwnStatusAndNotDownloaded) {
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    const test::CliResult run =
        test::RunPeltoCli("--once --update", FTemp.Path(), FServer.Url(), drive.Path());
    // The device's updates are done; what is left is the program's own.
    EXPECT_EQ(run.Status, 7) << run.Output;
    EXPECT_NE(run.Output.find("A newer Pelto Updater is published: 2.4 (this is 1.6)"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find(Advice), std::string::npos) << run.Output;
    ExpectNothingFetchedForTheProgram();
}

// Without PackageKit, or without the vendor's repository configured (a build installed by
// hand), --update-self says why and how to get it, and does nothing else.
TEST_F(PeltoCliSelfUpdateTest, UpdateSelfItCannotDoSaysHowToGetIt) {
    const std::string sources = FTemp.WriteFile("pelto-updater.sources", "Types: deb\n");
    const struct {
        const char* Name;
        std::string Sources;
        const char* Reason;
    } cases[] = {
        {"no PackageKit", sources, "PackageKit cannot be reached"},
        {"no repository", FTemp.Path() + "/none.sources",
         "the vendor's package repository is not configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FServer.Clear();
        FServer.OfferProgramVersion("2.4");
        const test::CliResult run = test::RunPeltoCli(
            "--once --update-self", FTemp.Path(), FServer.Url(), FTemp.Path() + "/no-device",
            {{"PELTO_APT_SOURCES", c.Sources},
             {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + FTemp.Path() + "/no-bus"}});
        EXPECT_EQ(run.Status, 3) << run.Output; // no device: that comes first
        EXPECT_NE(run.Output.find(std::string("It cannot be installed from here: ") + c.Reason),
                  std::string::npos)
            << run.Output;
        EXPECT_NE(run.Output.find(Advice), std::string::npos) << run.Output;
        ExpectNothingFetchedForTheProgram();
    }
}

} // namespace
} // namespace pelto
