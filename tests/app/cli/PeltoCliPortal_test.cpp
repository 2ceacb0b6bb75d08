// The command-line front end behind a captive portal (a hotel's or an airport's network
// before its login), which answers every address with 200 and its own page: no device file
// is ever replaced by that page.
#include "device/DeviceContent.h"
#include "foundation/FileUtils.h"
#include "foundation/Md5.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"
#include "update/catalogues/MapCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>

namespace pelto::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string PlainPage = "Please log in at the front desk to use the Internet.\n";

// Every file below Folder with its MD5: what a test compares before and after.
std::map<std::string, std::string> Contents(const std::string& Folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(Folder))
        if (entry.is_regular_file())
            contents[fs::relative(entry.path(), Folder).string()] =
                HashFileMD5(entry.path().string());
    return contents;
}

class PeltoCliPortalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        fs::create_directories(FHome.Path() + "/data/Halvane/Pelto Updater/Logs");
    }

    std::string LogPath() const {
        return FHome.Path() + "/data/Halvane/Pelto Updater/Logs/main.log";
    }
    std::string Log() const { return ReadFile(LogPath()); }

    // A run with a log of its own.
    CliResult Run(const std::string& Arguments) {
        std::error_code error;
        fs::remove(LogPath(), error);
        return RunPeltoCli(Arguments, FHome.Path(), FServer.Url(), FDrive.Path());
    }

    TempFolder FHome;
    VendorServer FServer;
    PeltoDriveFolder FDrive;
};

// A device with maps (software 6, a card of 4 GiB or more) holding every map complete.
TEST_F(PeltoCliPortalTest, MapsAreNeverReplacedByThePortalsPage) {
    if (GetDeviceTotalSpace(FDrive.Path()) < 4294967296)
        GTEST_SKIP() << "the temporary folder's volume is smaller than 4 GiB";
    FDrive.Install(otRegular);
    FDrive.SetMajorVersion('6');
    for (const std::string& name : GetLatestMaps())
        FDrive.WriteFile("Maps/" + name,
                         ReadFile(VendorServer::DemoContentFolder() + "/cit/Pelto6/" + name));
    const auto before = Contents(FDrive.Path());

    const struct {
        const char* Name;
        std::string Portal;
        const char* Reason; // in the log
    } cases[] = {
        {"an HTML page", "portal=1", "web page"},
        {"an HTML page that calls itself a file", "portal=1&type=application/octet-stream",
         "web page"},
        {"a short text that is no map", "portal=1&type=text/plain&body=" + UrlEncode(PlainPage),
         "much smaller than the map on the device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FServer.Clear();
        FServer.AddFault("/*", c.Portal);
        const CliResult run = Run("--once --update=maps");
        EXPECT_NE(run.Status, 0) << run.Output;
        EXPECT_EQ(run.Output.find("maps: up to date"), std::string::npos) << run.Output;
        EXPECT_EQ(Contents(FDrive.Path()), before) << run.Output;
        EXPECT_NE(Log().find(c.Reason), std::string::npos) << Log();
    }

    // Once the portal is gone, the maps are found complete as they are.
    FServer.Clear();
    const CliResult run = Run("--once --update=maps");
    EXPECT_NE(run.Output.find("maps: up to date"), std::string::npos) << run.Output;
    EXPECT_EQ(Contents(FDrive.Path()), before);
}

// The portal appears after the catalogues were read: the software installer, the airspace
// files and the FlarmNet file all come back as its page, and none reaches the device.
TEST_F(PeltoCliPortalTest, NoOtherDeviceFileIsThePortalsPage) {
    FDrive.Install(otRegular);
    FDrive.WriteFile("Radar/20230101.fln", "old FlarmNet data");
    const auto before = Contents(FDrive.Path());
    for (const char* portal : {"portal=1", "portal=1&type=application/octet-stream"}) {
        SCOPED_TRACE(portal);
        FServer.Clear();
        for (const char* file :
             {"/pelto/UpdatePelto.exe", "/files/20240601.fln", "/airspace/Alps_2024-06-01.cub",
              "/airspace/Germany_2024-06-01.cub", "/airspace/Finland_2024-04-20.cub"})
            FServer.AddFault(file, portal);
        const CliResult run = Run("--once --update");
        EXPECT_NE(run.Status, 0) << run.Output;
        EXPECT_EQ(Contents(FDrive.Path()), before) << run.Output;
        EXPECT_NE(Log().find("The answer is a web page, not the file"), std::string::npos) << Log();
    }
}

// Behind the portal the version list is its page: a failed fetch, whatever the page calls
// itself, and never a list that names version 0.
TEST_F(PeltoCliPortalTest, ThePortalsPageIsNoVersionList) {
    FDrive.Install(otRegular);
    for (const char* portal :
         {"portal=1", "portal=1&type=application/octet-stream", "portal=1&type=text/plain"}) {
        SCOPED_TRACE(portal);
        FServer.Clear();
        FServer.AddFault("/*", portal);
        const CliResult run = Run("--once --no-download");
        EXPECT_EQ(run.Status, 5) << run.Output; // not checked
        EXPECT_NE(run.Output.find("software: could not check, airspace: could not check"),
                  std::string::npos)
            << run.Output;
        EXPECT_NE(Log().find("Failed to get latest PU version"), std::string::npos) << Log();
        EXPECT_NE(Log().find("the answer is a web page"), std::string::npos) << Log();
        EXPECT_EQ(Log().find("Latest PU version is"), std::string::npos) << Log();
    }
}

// The user logs in to the portal while the device stays plugged in: the version list is
// asked for again at the next pass, and the device's checks are made then.
TEST_F(PeltoCliPortalTest, ChecksAreMadeOnceThePortalLetsThrough) {
    FDrive.Install(otRegular);
    FServer.AddFault("/*", "portal=1");
    CliProcess cli({"--no-download", "--interval", "1"},
                   PeltoCliEnvironment(FHome.Path(), FServer.Url(), FDrive.Path()), FHome.Path());
    const std::string name = "Pelto (" + FDrive.Path() + "/)";
    ASSERT_TRUE(cli.WaitForOutput(name + ": software: could not check", 30s)) << cli.Output();
    auto versionListAsked = [this] {
        const std::vector<std::string> requests = FServer.Requests();
        return std::count(requests.begin(), requests.end(), "GET /current_versions.tmpl -");
    };
    EXPECT_TRUE(WaitUntil([&] { return versionListAsked() >= 2; }, 30s)) << Log();

    FServer.Clear();
    for (const char* line : {": software available", ": airspace available", ": flarm available"})
        EXPECT_TRUE(cli.WaitForOutput(name + line, 30s)) << line << "\n" << cli.Output();
    EXPECT_EQ(cli.Output().find("Gone: "), std::string::npos) << cli.Output();
    cli.Signal(SIGINT);
    EXPECT_TRUE(cli.Wait(20s).has_value());
}

} // namespace
} // namespace pelto::test
