// The command-line front end against a web server nobody here wrote: Debian's nginx serving
// a copy of the demo content as plain static files, with its own content types (the version
// list and the FlarmNet page come as application/octet-stream), validators and range answers.
#include "device/DeviceContent.h"
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/MissingTool.h"
#include "tests/support/Nginx.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"
#include "update/catalogues/MapCatalogue.h"
#include "update/download/PartialDownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelto::test {
namespace {

namespace fs = std::filesystem;

// What the device holds after a full update, each with the served file it must equal.
const std::map<std::string, std::string> UpdatedFiles = {
    {"UpdatePelto.exe", "pelto/UpdatePelto.exe"},
    {"Radar/20240601.fln", "files/20240601.fln"},
    {"Airfields and Airspace/Soarix Cloud/Alps_2024-06-01.cub", "airspace/Alps_2024-06-01.cub"},
    {"Airfields and Airspace/Soarix Cloud/Germany_2024-06-01.cub",
     "airspace/Germany_2024-06-01.cub"},
    {"Airfields and Airspace/Soarix Cloud/Finland_2024-04-20.cub",
     "airspace/Finland_2024-04-20.cub"},
};

bool EndsWith(const std::string& Text, const std::string& End) {
    return Text.size() >= End.size() &&
           Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

class PeltoCliNginxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        if (!Nginx::Installed())
            PELTO_SKIP_MISSING_TOOL() << "nginx is not installed";
        fs::copy(VendorServer::DemoContentFolder(), FRoot.Path(), fs::copy_options::recursive);
        // Large enough that a cut or a partial file means something.
        std::string installer(100000, '\0');
        for (size_t i = 0; i < installer.size(); ++i)
            installer[i] = static_cast<char>('A' + i % 23);
        FRoot.WriteFile("pelto/UpdatePelto.exe", installer);
        FServer = std::make_unique<Nginx>(FRoot.Path());
        fs::create_directories(CacheFolder());
        fs::create_directories(FHome.Path() + "/data/Halvane/Pelto Updater/Logs");
    }

    std::string CacheFolder() const { return FHome.Path() + "/data/Halvane/Pelto Updater"; }
    std::string Served(const std::string& Relative) const {
        return ReadFile(FRoot.Path() + "/" + Relative);
    }
    std::string OnDevice(const std::string& Relative) const {
        return ReadFile(FDrive.Path() + "/" + Relative);
    }
    // Maps are offered only for software 5 or later on a card of 4 GiB or more.
    bool MapsChecked() const { return GetDeviceTotalSpace(FDrive.Path()) >= 4294967296; }

    CliResult Run(const std::string& Arguments,
                  const std::map<std::string, std::string>& Environment = {}) {
        return RunPeltoCli(Arguments, FHome.Path(), FServer->Url(), FDrive.Path(), Environment);
    }

    // The requests nginx answered for a file whose address ends in Name.
    std::vector<NginxRequest> RequestsFor(const std::string& Name) const {
        std::vector<NginxRequest> found;
        for (const NginxRequest& request : FServer->Requests())
            if (EndsWith(request.Uri, Name))
                found.push_back(request);
        return found;
    }

    TempFolder FRoot;
    TempFolder FHome;
    PeltoDriveFolder FDrive;
    std::unique_ptr<Nginx> FServer;
};

// Everything pending ends well, every device file is the served one, and a second pass over
// the device, now up to date, fetches nothing but the catalogues and the maps' checks.
TEST_F(PeltoCliNginxTest, UpdatesEverythingAndThenHasNothingToDo) {
    FDrive.Install(otRegular);
    FDrive.SetMajorVersion('6');
    const bool maps = MapsChecked();

    const CliResult look = Run("--once --no-download");
    EXPECT_EQ(look.Status, 4) << look.Output;
    EXPECT_NE(look.Output.find(std::string("software: available (6.12), airspace: available, "
                                           "flarm: available, maps: ") +
                               (maps ? "available" : "up to date")),
              std::string::npos)
        << look.Output;

    const CliResult update = Run("--once --update");
    EXPECT_EQ(update.Status, 0) << update.Output << FServer->ErrorLog();
    for (const auto& [device, served] : UpdatedFiles)
        EXPECT_TRUE(OnDevice(device) == Served(served)) << device;
    if (maps) {
        for (const std::string& name : GetLatestMaps())
            EXPECT_TRUE(OnDevice("Maps/" + name) == Served("cit/Pelto6/" + name)) << name;
    }
    for (const NginxRequest& request : FServer->Requests())
        EXPECT_TRUE(request.Status == 200 || request.Status == 206)
            << request.Method << " " << request.Uri << " " << request.Status;

    // A newer software than the server's, everything else as the server has it.
    FDrive.WriteExecutable(otRegular);
    FDrive.SetMajorVersion('7');
    const size_t before = FServer->Requests().size();
    const CliResult again = Run("--once --update");
    EXPECT_EQ(again.Status, 0) << again.Output;
    EXPECT_NE(again.Output.find("software: up to date, airspace: up to date, flarm: up to date, "
                                "maps: up to date"),
              std::string::npos)
        << again.Output;
    const std::vector<NginxRequest> requests = FServer->Requests();
    for (size_t i = before; i < requests.size(); ++i) {
        const NginxRequest& request = requests[i];
        SCOPED_TRACE(request.Method + " " + request.Uri + " " + request.Range);
        const bool catalogue = request.Uri == "/current_versions.tmpl" ||
                               request.Uri == "/airspace/airspaces.txt" ||
                               request.Uri == "/files/lxfile.php";
        // A map's check: its length, then its last block.
        const bool mapCheck = request.Uri.starts_with("/cit/") &&
                              (request.Method == "HEAD" || request.Status == 206) &&
                              request.BodyBytes <= 8192;
        EXPECT_TRUE(catalogue || mapCheck);
    }
}

// A partial installer (the program was ended during its download) is not continued, as the
// installer is always fetched whole: the device gets the served installer, not a splice.
TEST_F(PeltoCliNginxTest, APartialInstallerIsReplacedByTheWholeOne) {
    FDrive.Install(otRegular);
    const std::string installer = Served("pelto/UpdatePelto.exe");
    const std::string folder = CacheFolder() + "/Version/" + GetPeltoTypeName(otRegular);
    fs::create_directories(folder);
    std::ofstream(folder + "/UpdatePelto.exe", std::ios::binary) << std::string(60000, 'X');

    const CliResult run = Run("--once --update");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(OnDevice("UpdatePelto.exe") == installer);
    EXPECT_TRUE(ReadFile(folder + "/UpdatePelto.exe") == installer);
    const std::vector<NginxRequest> requests = RequestsFor("/pelto/UpdatePelto.exe");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Status, 200);
    EXPECT_EQ(requests[0].BodyBytes, static_cast<int64_t>(installer.size()));
}

// Two maps are cut after 36000 of their 40000 bytes by a server that turns slow there. Then
// one of them changes on the server, at its start, which the partial file's tail cannot
// show. The next pass continues the unchanged map with a range and fetches the changed one
// whole: no device map is half old, half new.
TEST_F(PeltoCliNginxTest, CutMapsResumeUnlessTheServedFileChanged) {
    FDrive.Install(otRegular);
    FDrive.SetMajorVersion('6');
    if (!MapsChecked())
        GTEST_SKIP() << "the temporary folder's volume is smaller than 4 GiB";
    const std::vector<std::string> cut = {"Europe.cit", "Africa.cit"};
    for (const std::string& name : GetLatestMaps())
        if (std::find(cut.begin(), cut.end(), name) == cut.end())
            FDrive.WriteFile("Maps/" + name, Served("cit/Pelto6/" + name));

    FServer = std::make_unique<Nginx>(FRoot.Path(),
                                      "location /cit/ { limit_rate_after 36000; limit_rate 200; }");
    const CliResult first =
        Run("--once --update=maps", {{"PELTO_SLOW_RATE", "1000"}, {"PELTO_SLOW_TIME", "1"}});
    EXPECT_EQ(first.Status, 1) << first.Output;
    std::map<std::string, int64_t> partial;
    for (const std::string& name : cut) {
        partial[name] = FileSizeOf(PartialDownloadOf(CacheFolder() + "/Maps/" + name));
        // Enough to be continued, and not the whole.
        ASSERT_GT(partial[name], 32768) << name << " " << first.Output;
        ASSERT_LT(partial[name], static_cast<int64_t>(Served("cit/Pelto6/" + name).size()));
    }

    // The same length, a new start and a later modification time.
    const std::string africa = FRoot.Path() + "/cit/Pelto6/Africa.cit";
    std::string changed = Served("cit/Pelto6/Africa.cit");
    changed.replace(0, 16, "changed upstream");
    const auto stamp = fs::last_write_time(africa);
    std::ofstream(africa, std::ios::binary | std::ios::trunc) << changed;
    fs::last_write_time(africa, stamp + std::chrono::hours(1));

    FServer = std::make_unique<Nginx>(FRoot.Path());
    const CliResult second = Run("--once --update=maps");
    // The maps are done; the software, airspace and FlarmNet were not asked for.
    EXPECT_EQ(second.Status, 4) << second.Output;
    EXPECT_NE(second.Output.find("maps update of Pelto (" + FDrive.Path() + "/) finished"),
              std::string::npos)
        << second.Output;
    for (const std::string& name : cut)
        EXPECT_TRUE(OnDevice("Maps/" + name) == Served("cit/Pelto6/" + name)) << name;

    // The last request of each map is its transfer, after the checks of its tail.
    const NginxRequest europe = RequestsFor("/Europe.cit").back();
    EXPECT_EQ(europe.Method, "GET");
    EXPECT_EQ(europe.Status, 206);
    EXPECT_TRUE(europe.Range.starts_with("bytes=" + std::to_string(partial["Europe.cit"]) + "-"))
        << europe.Range;
    EXPECT_EQ(europe.BodyBytes,
              static_cast<int64_t>(Served("cit/Pelto6/Europe.cit").size()) - partial["Europe.cit"]);
    const NginxRequest africaTransfer = RequestsFor("/Africa.cit").back();
    EXPECT_EQ(africaTransfer.Method, "GET");
    EXPECT_EQ(africaTransfer.Status, 200);
    EXPECT_EQ(africaTransfer.BodyBytes, static_cast<int64_t>(changed.size()));
}

// pelto-cli killed (kill -9, as a crash or a power cut ends it) while a map arrives slowly:
// the next run asks for the rest of the map, with the validator that nginx gave its first
// bytes, and gets only the rest.
TEST_F(PeltoCliNginxTest, AMapCutByACrashIsContinuedNotFetchedAgain) {
    FDrive.Install(otRegular);
    FDrive.SetMajorVersion('6');
    if (!MapsChecked())
        GTEST_SKIP() << "the temporary folder's volume is smaller than 4 GiB";
    for (const std::string& name : GetLatestMaps())
        if (name != "Europe.cit")
            FDrive.WriteFile("Maps/" + name, Served("cit/Pelto6/" + name));
    const std::string partial = PartialDownloadOf(CacheFolder() + "/Maps/Europe.cit");
    const int64_t served = static_cast<int64_t>(Served("cit/Pelto6/Europe.cit").size());

    FServer = std::make_unique<Nginx>(FRoot.Path(),
                                      "location /cit/ { limit_rate_after 36000; limit_rate 500; }");
    {
        CliProcess cli({"--once", "--update=maps"},
                       PeltoCliEnvironment(FHome.Path(), FServer->Url(), FDrive.Path()),
                       FHome.Path());
        ASSERT_TRUE(WaitUntil([&] { return FileSizeOf(partial) > 36000; }, std::chrono::seconds(60),
                              std::chrono::milliseconds(5)))
            << cli.Output() << cli.Errors();
        cli.Signal(SIGKILL);
        ASSERT_TRUE(cli.Wait(std::chrono::seconds(10)));
    }
    const int64_t kept = FileSizeOf(partial);
    ASSERT_LT(kept, served);
    EXPECT_FALSE(FileExists(CacheFolder() + "/Maps/Europe.cit"));

    FServer = std::make_unique<Nginx>(FRoot.Path());
    const CliResult again = Run("--once --update=maps");
    EXPECT_EQ(again.Status, 4) << again.Output;
    EXPECT_TRUE(OnDevice("Maps/Europe.cit") == Served("cit/Pelto6/Europe.cit"));
    const NginxRequest transfer = RequestsFor("/Europe.cit").back();
    EXPECT_EQ(transfer.Method, "GET");
    EXPECT_EQ(transfer.Status, 206);
    EXPECT_TRUE(transfer.Range.starts_with("bytes=" + std::to_string(kept) + "-"))
        << transfer.Range;
    EXPECT_FALSE(transfer.IfRange.empty());
    EXPECT_EQ(transfer.BodyBytes, served - kept);
    for (const NginxRequest& request : RequestsFor("/Europe.cit"))
        EXPECT_TRUE(request.Method == "HEAD" || request.Status == 206)
            << request.Method << " " << request.Status << " " << request.Range;
}

} // namespace
} // namespace pelto::test
