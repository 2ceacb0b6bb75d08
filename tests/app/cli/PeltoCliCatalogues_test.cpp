// Hostile catalogues as a user meets them: the real command-line program against the local
// vendor server, whose content a test changes, and a folder playing a Pelto.
#include "foundation/FileUtils.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace pelto {
namespace {

namespace fs = std::filesystem;

class PeltoCliCataloguesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        fs::copy(test::VendorServer::DemoContentFolder(), Site(), fs::copy_options::recursive);
        fs::create_directories(LogFolder());
        FServer = std::make_unique<test::VendorServer>(Site());
    }
    std::string Site() const { return FTemp.Path() + "/site"; }
    std::string LogFolder() const { return FTemp.Path() + "/data/Halvane/Pelto Updater/Logs"; }
    std::string LogText() const { return test::ReadFile(LogFolder() + "/main.log"); }

    // Runs the program with its own data folder (logging on), the server and Drives.
    std::string Run(const std::string& Arguments, const std::string& Drives) {
        const test::CliResult run =
            test::RunPeltoCli(Arguments, FTemp.Path(), FServer->Url(), Drives);
        EXPECT_NE(run.Status, -1) << "did not end in time";
        return run.Output;
    }

    test::TempFolder FTemp;
    std::unique_ptr<test::VendorServer> FServer;
};

TEST_F(PeltoCliCataloguesTest, AFlarmNetPageNamingAnotherFileLeavesTheRadarFolderAlone) {
    FTemp.WriteFile("site/files/lxfile.php", "<p><a href=\"99999999.exe\">latest</a></p>\n");
    FTemp.WriteFile("site/files/99999999.exe", "MZ not a FlarmNet file");
    test::PeltoDriveFolder drive;
    drive.Install(otIGC);
    drive.WriteFile("Radar/20130515.fln", "old");
    drive.WriteFile("Radar/20120101.fln", "older");

    const std::string output =
        Run("--once --update=flarm --device " + drive.Path() + "/", drive.Path());
    EXPECT_EQ(test::ReadFile(drive.Path() + "/Radar/20130515.fln"), "old") << output;
    EXPECT_EQ(test::ReadFile(drive.Path() + "/Radar/20120101.fln"), "older");
    EXPECT_EQ(ListFiles(drive.Path() + "/Radar", "*.*").size(), 2u);
    EXPECT_NE(LogText().find("No latest FlarmNet file: the FlarmNet page names \"99999999.exe\""),
              std::string::npos)
        << LogText();
}

TEST_F(PeltoCliCataloguesTest, ACatalogueOfRefusedLinesBarelyGrowsTheLog) {
    std::string catalogue;
    while (catalogue.size() < 4000000)
        catalogue += "../" + std::to_string(catalogue.size()) + "_2024-06-01.cub\r\n";
    FTemp.WriteFile("site/airspace/airspaces.txt", catalogue + "Alps_2024-06-01.cub\r\n");
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);

    const std::string output = Run("--once --no-download", drive.Path());
    EXPECT_NE(output.find("airspace: available"), std::string::npos) << output;
    const std::string log = LogText();
    EXPECT_LT(log.size(), 64u * 1024) << log.substr(0, 2000);
    EXPECT_NE(log.find(" more lines refused"), std::string::npos) << log.substr(0, 2000);
}

} // namespace
} // namespace pelto
