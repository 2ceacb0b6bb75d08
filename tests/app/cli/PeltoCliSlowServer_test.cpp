// The command-line front end against servers that drip: the catalogue refresh of a pass has
// one deadline, a download that stays below the rate floor fails, and a slow but steady one
// goes through. The bounds are set small through the environment so that this takes seconds.
#include "foundation/FileUtils.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace pelto::test {
namespace {

namespace fs = std::filesystem;

class PeltoCliSlowServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        fs::create_directories(FHome.Path() + "/data/Halvane/Pelto Updater/Logs");
    }

    std::string Log() const {
        return ReadFile(FHome.Path() + "/data/Halvane/Pelto Updater/Logs/main.log");
    }

    TempFolder FHome;
    PeltoDriveFolder FDrive;
};

// 139 bytes or more per catalogue, one every 300 ms: each alone would take 40 s or more.
TEST_F(PeltoCliSlowServerTest, TheCatalogueRefreshHasOneDeadlineForAll) {
    VendorServer server;
    for (const char* catalogue :
         {"/current_versions.tmpl", "/airspace/airspaces.txt", "/files/lxfile.php"})
        server.AddFault(catalogue, "drip_ms=300");
    FDrive.Install(otRegular);
    const CliResult run = RunPeltoCli("--once", FHome.Path(), server.Url(), FDrive.Path(),
                                      {{"PELTO_REFRESH_LIMIT", "2"}, {"PELTO_SLOW_RATE", "0"}});
    EXPECT_NE(run.Output.find("Found: Pelto at " + FDrive.Path()), std::string::npos) << run.Output;
    const std::string log = Log();
    const std::string lasted = "Downloaded latest version info (lasted ";
    const size_t at = log.find(lasted);
    ASSERT_NE(at, std::string::npos) << log;
    // Two seconds for the three together, not two for each.
    EXPECT_LT(std::atol(log.c_str() + at + lasted.size()), 4000) << log;
}

class PeltoCliSlowDownloadTest : public PeltoCliSlowServerTest {
  protected:
    void SetUp() override {
        PeltoCliSlowServerTest::SetUp();
        fs::copy(VendorServer::DemoContentFolder(), FRoot.Path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        FFlarmNet = std::string(20000, 'F');
        FRoot.WriteFile("files/20240601.fln", FFlarmNet);
        FServer = std::make_unique<VendorServer>(FRoot.Path());
        FDrive.Install(otRegular);
    }

    // A FlarmNet update with a floor of 1000 bytes per second over 2 seconds.
    CliResult UpdateFlarmNet() {
        return RunPeltoCli("--once --update=flarm", FHome.Path(), FServer->Url(), FDrive.Path(),
                           {{"PELTO_SLOW_RATE", "1000"}, {"PELTO_SLOW_TIME", "2"}});
    }

    TempFolder FRoot;
    std::string FFlarmNet;
    std::unique_ptr<VendorServer> FServer;
};

// 20 bytes a second: without the floor the 20000 bytes would take over 16 minutes.
TEST_F(PeltoCliSlowDownloadTest, ADownloadBelowTheFloorFails) {
    FServer->AddFault("/files/20240601.fln", "drip_ms=50");
    const CliResult run = UpdateFlarmNet();
    EXPECT_NE(run.Output.find("flarm update of Pelto (" + FDrive.Path() + "/) failed"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Status, 0);
    EXPECT_FALSE(FileExists(FDrive.Path() + "/Radar/20240601.fln"));
    EXPECT_NE(Log().find("too slow"), std::string::npos) << Log();
}

// 5000 bytes a second for four seconds, twice the time the floor looks at: it goes through.
TEST_F(PeltoCliSlowDownloadTest, ASlowButSteadyDownloadGoesThrough) {
    FServer->AddFault("/files/20240601.fln", "drip_ms=50&drip_bytes=250");
    const CliResult run = UpdateFlarmNet();
    EXPECT_NE(run.Output.find("flarm update of Pelto (" + FDrive.Path() + "/) finished"),
              std::string::npos)
        << run.Output;
    EXPECT_EQ(ReadFile(FDrive.Path() + "/Radar/20240601.fln"), FFlarmNet);
}

} // namespace
} // namespace pelto::test
