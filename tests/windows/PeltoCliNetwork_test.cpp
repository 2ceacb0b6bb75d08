// pelto-cli.exe under Wine, as a pilot runs it on Windows: a Pelto on a removable drive letter
// updated from the local vendor server (on this machine, outside Wine), over http, over https
// with a private authority, through a proxy of the user's Internet settings that asks for a
// login; a problem report through a relay that requires STARTTLS; its exit statuses and its
// Ctrl+C; a user whose name is not ASCII. Tried under Wine only: Wine's WinINet, Schannel and
// console stand in for Windows' own.
#include "tests/support/CliProcess.h"
#include "tests/support/LoginProxy.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/SmtpRelay.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/TestCertificate.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WinePrefix.h"
#include "update/catalogues/MapCatalogue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>

namespace pelto::test {
namespace {
using namespace std::chrono_literals;

const std::string CliExe = std::string(PELTO_WINDOWS_BUILD_DIR) + "/bin/pelto-cli.exe";
const std::string DeviceTool = std::string(PELTO_WINDOWS_BUILD_DIR) + "/bin/pelto-wine-device.exe";
const std::string InternetSettings =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// Where the program keeps its files, below %APPDATA% and %LOCALAPPDATA%.
const std::string AppFolder = "\\Halvane\\Pelto Updater";

struct WinRun {
    int Status = -1;
    std::string Output;
};

class WindowsCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FDrive.Install(otRegular);
        FPrefix.SetUser(User());
    }

    virtual std::string User() const { return "anna"; }

    // The drive folder as E:, a removable drive as Windows reports one.
    void PlugIn() {
        const ToolResult defined = FPrefix.Run({DeviceTool, "define", "E:", FDrive.Path()});
        ASSERT_TRUE(defined.Ok()) << defined.Output;
    }

    void Set(const std::string& Key, const std::string& Name, const std::string& Type,
             const std::string& Data) {
        const ToolResult set =
            FPrefix.Run({"reg", "add", Key, "/v", Name, "/t", Type, "/d", Data, "/f"});
        ASSERT_TRUE(set.Ok()) << set.Output;
    }

    // The Linux path of a file below the program's folder in %APPDATA% (Roaming) or
    // %LOCALAPPDATA%.
    std::string AppFile(bool Roaming, const std::string& Relative) const {
        const std::string base =
            "C:\\users\\" + User() + "\\AppData\\" + (Roaming ? "Roaming" : "Local");
        return FPrefix.LinuxPathOf(base + AppFolder + "\\" + Relative);
    }

    // The drive's media are the prefix's alone: the machine's are never mapped into it.
    std::map<std::string, std::string> Environment(std::map<std::string, std::string> Extra) const {
        std::map<std::string, std::string> environment = FPrefix.Environment();
        environment.insert({{"PELTO_SYSTEM_MEDIA", "1"},
                            {"PELTO_VENDOR_URL", ""},
                            {"http_proxy", ""},
                            {"HTTP_PROXY", ""},
                            {"PELTO_CA_FILE", ""}});
        for (auto& [name, value] : Extra)
            environment[name] = value;
        return environment;
    }

    std::unique_ptr<CliProcess> Start(const std::vector<std::string>& Arguments,
                                      const std::map<std::string, std::string>& Extra) {
        std::vector<std::string> words{CliExe};
        words.insert(words.end(), Arguments.begin(), Arguments.end());
        return std::make_unique<CliProcess>(CliProcess::ProgramCommand{FPrefix.Command(words)},
                                            Environment(Extra), FOutput.Path());
    }

    WinRun RunCli(const std::vector<std::string>& Arguments,
                  const std::map<std::string, std::string>& Extra = {}) {
        const std::unique_ptr<CliProcess> cli = Start(Arguments, Extra);
        const std::optional<int> status = cli->Wait(240s);
        WinRun run;
        run.Output = cli->Output() + cli->Errors();
        if (status && WIFEXITED(*status))
            run.Status = WEXITSTATUS(*status);
        return run;
    }

    // The drive holds what the server offers, byte for byte.
    void ExpectUpdated() const {
        const std::string content = VendorServer::DemoContentFolder();
        EXPECT_EQ(ReadFile(FDrive.Path() + "/UpdatePelto.exe"),
                  ReadFile(content + "/pelto/UpdatePelto.exe"));
        EXPECT_EQ(ReadFile(FDrive.Path() + "/Radar/20240601.fln"),
                  ReadFile(content + "/files/20240601.fln"));
        EXPECT_TRUE(std::filesystem::exists(
            FDrive.Path() + "/Airfields and Airspace/Soarix Cloud/Alps_2024-06-01.cub"));
    }

    TempFolder FFolder;
    TempFolder FOutput;
    WinePrefix FPrefix{FFolder.Path()};
    PeltoDriveFolder FDrive;
};

TEST_F(WindowsCliTest, UpdatesARemovableDriveByteForByte) {
    VendorServer server;
    PlugIn();
    const WinRun done =
        RunCli({"--once", "--update", "--device", "E:"}, {{"PELTO_VENDOR_URL", server.Url()}});
    EXPECT_EQ(done.Status, 0) << done.Output;
    ExpectUpdated();
    EXPECT_NE(done.Output.find("Found: Pelto at E"), std::string::npos) << done.Output;
    EXPECT_NE(done.Output.find("software: installed, restart the device, airspace: up to date, "
                               "flarm: up to date"),
              std::string::npos)
        << done.Output;
}

TEST_F(WindowsCliTest, ExitStatusesAsOnLinux) {
    VendorServer server;
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        bool Plugged;
        const char* Fault; // for every request of the server; empty: none
        int Status;
        const char* Says;
        const char* Offered = ""; // a newer version of the program; empty: none
    } cases[] = {
        // First: nothing is plugged in yet.
        {"no device", {"--once"}, false, "", 3, "Looking for Pelto devices"},
        {"not understood", {"--once", "--bogus"}, true, "", 2, "unknown argument '--bogus'"},
        {"station", {"--station"}, true, "", 2, "runs on Linux only"},
        {"pending", {"--once", "--device", "E:", "--no-download"}, true, "", 4, "available (6.12)"},
        {"server down", {"--once", "--device", "E:"}, true, "status=500", 5, "could not check"},
        // Reported only, with how to get it: Windows has no package manager for it.
        {"newer program",
         {"--once", "--update-self", "--device", "E:", "--no-download"},
         true,
         "",
         4,
         "does not install its own updates yet",
         "9.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        server.Clear();
        if (*c.Fault)
            server.AddFault("/*", c.Fault);
        if (*c.Offered)
            server.OfferProgramVersion(c.Offered);
        if (c.Plugged)
            PlugIn();
        const WinRun run = RunCli(c.Arguments, {{"PELTO_VENDOR_URL", server.Url()}});
        EXPECT_EQ(run.Status, c.Status) << run.Output;
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << run.Output;
    }
}

TEST_F(WindowsCliTest, HelpLeavesTheStationToLinux) {
    const WinRun help = RunCli({"--help"});
    EXPECT_EQ(help.Status, 0) << help.Output;
    EXPECT_NE(help.Output.find("is a Linux service"), std::string::npos) << help.Output;
    EXPECT_EQ(help.Output.find("--done-command"), std::string::npos) << help.Output;
    EXPECT_EQ(help.Output.find("PackageKit"), std::string::npos) << help.Output;
}

// A map cut off by the server half-way is kept as a partial download in %LOCALAPPDATA%, and
// the next run asks only for the rest (a range from where the partial file ends) and writes
// the whole map onto the drive.
TEST_F(WindowsCliTest, ACutMapIsContinuedByTheNextRun) {
    const std::string content = VendorServer::DemoContentFolder() + "/cit/Pelto6/";
    FDrive.SetMajorVersion('6');
    for (const std::string& name : GetLatestMaps())
        if (name != "Europe.cit")
            FDrive.WriteFile("Maps/" + name, ReadFile(content + name));
    VendorServer server;
    // Past what a partial file needs to be continued (32 KiB), short of its 40 011 bytes.
    server.AddFault("/cit/Pelto6/Europe.cit", "cut=36000&method=GET&times=1");
    PlugIn();
    const std::vector<std::string> maps = {"--once", "--update=maps", "--device", "E:"};
    const WinRun cut = RunCli(maps, {{"PELTO_VENDOR_URL", server.Url()}});
    EXPECT_EQ(cut.Status, 1) << cut.Output;
    EXPECT_FALSE(std::filesystem::exists(FDrive.Path() + "/Maps/Europe.cit"));

    const WinRun again = RunCli(maps, {{"PELTO_VENDOR_URL", server.Url()}});
    // The maps are done; the software, airspace and FlarmNet were not asked for.
    EXPECT_EQ(again.Status, 4) << again.Output;
    EXPECT_EQ(ReadFile(FDrive.Path() + "/Maps/Europe.cit"), ReadFile(content + "Europe.cit"));
    std::vector<std::string> transfers;
    for (const std::string& request : server.Requests())
        if (request.starts_with("GET /cit/Pelto6/Europe.cit "))
            transfers.push_back(request);
    // From the start once (the cut one), a look at the partial file's tail, then the rest.
    ASSERT_EQ(transfers.size(), 3u) << ::testing::PrintToString(transfers);
    EXPECT_TRUE(transfers[0].starts_with("GET /cit/Pelto6/Europe.cit bytes=0-")) << transfers[0];
    EXPECT_TRUE(transfers[2].starts_with("GET /cit/Pelto6/Europe.cit bytes=36000-"))
        << transfers[2];
}

// A drive whose software is gone gets the placeholder that the program carries, and is
// found again; the executable it wrote reads back as what it is.
TEST_F(WindowsCliTest, RepairsADriveAndIdentifiesWhatItWrote) {
    VendorServer server;
    std::filesystem::remove(FDrive.Path() + "/2577/MSOARIX.EXE");
    PlugIn();
    const WinRun repaired = RunCli({"--once", "--no-download", "--repair", "igc", "--device", "E:"},
                                   {{"PELTO_VENDOR_URL", server.Url()}});
    EXPECT_EQ(repaired.Status, 4) << repaired.Output; // its software update waits
    EXPECT_NE(repaired.Output.find("Found: Pelto IGC at E"), std::string::npos) << repaired.Output;
    const WinRun identified = RunCli({"--identify", "E:\\2577\\MSOARIX.EXE"});
    EXPECT_EQ(identified.Status, 0) << identified.Output;
    EXPECT_NE(identified.Output.find("Kind:           Pelto IGC"), std::string::npos)
        << identified.Output;
}

// Ctrl+C (Wine hands a SIGINT to the console's handler) ends a watching run through its
// normal path; a second one ends a stop that hangs at once, with 128 + SIGINT.
TEST_F(WindowsCliTest, CtrlCStopsTheWatch) {
    VendorServer server;
    PlugIn();
    const auto cli = Start({"--no-download"}, {{"PELTO_VENDOR_URL", server.Url()}});
    ASSERT_TRUE(cli->WaitForOutput("Found: Pelto at E", 120s)) << cli->Output() << cli->Errors();
    cli->Signal(SIGINT);
    const std::optional<int> status = cli->Wait(60s);
    ASSERT_TRUE(status) << cli->Output();
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << cli->Output();
    EXPECT_NE(cli->Output().find("Interrupted; stopping."), std::string::npos) << cli->Output();
}

// Named with PELTO_CA_FILE, only that authority is trusted. (Without one, Schannel checks the
// server against the system's authorities; Wine's Schannel leaves that check to its callers,
// so it cannot be tried here.)
TEST_F(WindowsCliTest, HttpsWithAPrivateAuthority) {
    const TestCertificate certificate("localhost");
    const TestCertificate another("localhost");
    VendorServer server(certificate);
    std::string url = server.TlsUrl();
    url.replace(url.find("127.0.0.1"), 9, "localhost");
    PlugIn();
    const struct {
        const char* Name;
        const TestCertificate& Authority;
        int Status;
    } cases[] = {
        {"another authority", another, 5},
        {"the server's authority", certificate, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const WinRun run = RunCli(
            {"--once", "--update", "--device", "E:"},
            {{"PELTO_VENDOR_URL", url}, {"PELTO_CA_FILE", WindowsPathOf(c.Authority.CertFile())}});
        EXPECT_EQ(run.Status, c.Status) << run.Output;
    }
    ExpectUpdated();
}

// The user's Internet settings name the proxy; its login is written into the entry, as the
// proxy's README says.
TEST_F(WindowsCliTest, ProxyOfTheInternetSettingsAsksForALogin) {
    if (!LoginProxy::Installed())
        PELTO_SKIP_MISSING_TOOL() << "tinyproxy is not installed";
    const std::string user = "pilot", password = "Gl1der-pw";
    LoginProxy proxy(user, password);
    VendorServer server;
    PlugIn();
    std::filesystem::create_directories(AppFile(false, "Logs"));
    const struct {
        const char* Name;
        std::string Login;
        int Status;
    } cases[] = {
        {"wrong password", user + ":wrong", 5},
        {"its login, percent-encoded", user + ":Gl1der%2Dpw", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Set(InternetSettings, "ProxyEnable", "REG_DWORD", "1");
        Set(InternetSettings, "ProxyServer", "REG_SZ",
            "http=" + c.Login + "@127.0.0.1:" + std::to_string(proxy.Port()));
        const WinRun run =
            RunCli({"--once", "--update", "--device", "E:"}, {{"PELTO_VENDOR_URL", server.Url()}});
        EXPECT_EQ(run.Status, c.Status) << run.Output << ReadFile(AppFile(false, "Logs\\main.log"));
    }
    ExpectUpdated();
    EXPECT_NE(proxy.Log().find("Established connection"), std::string::npos) << proxy.Log();
    const std::string log = ReadFile(AppFile(false, "Logs\\main.log"));
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("Gl1der"), std::string::npos) << log;
}

TEST_F(WindowsCliTest, ProblemReportThroughAStartTlsRelay) {
    const TestCertificate certificate("localhost");
    SmtpRelay relay(certificate, "reports@halvane.test", "Kq7wZp2Lx9Rt-Vb4Nm8Yc3");
    const std::string message = FOutput.WriteFile("message.txt", "The airspace shows twice.\n");
    const WinRun sent = RunCli({"--report", "anna@example.org", "--name", "J\xC3\xBCrgen",
                                "--message", WindowsPathOf(message)},
                               {{"PELTO_REPORT_RELAY", "localhost"},
                                {"PELTO_REPORT_PORT", std::to_string(relay.Port())},
                                {"PELTO_REPORT_USER", "reports@halvane.test"},
                                {"PELTO_REPORT_PASSWORD", "Kq7wZp2Lx9Rt-Vb4Nm8Yc3"},
                                {"PELTO_REPORT_SUPPORT", "support@halvane.test"},
                                {"PELTO_REPORT_CA_FILE", WindowsPathOf(certificate.CertFile())}});
    EXPECT_EQ(sent.Status, 0) << sent.Output;
    const std::vector<SmtpRelay::TMessage> messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1u) << sent.Output;
    EXPECT_NE(messages[0].Body.find("The airspace shows twice."), std::string::npos)
        << messages[0].Body;
    const std::vector<std::string> events = relay.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "AUTH tls=1 ok=1");
}

// A user whose name is not ASCII: the servers' file in %APPDATA% is read and the log in
// %LOCALAPPDATA% written through those folders' true names.
class WindowsCliUserTest : public WindowsCliTest {
  protected:
    std::string User() const override { return "J\xC3\xBCrgen \xC3\x85str\xC3\xB6m"; }
};

TEST_F(WindowsCliUserTest, FoldersOfANonAsciiUserRoundTrip) {
    VendorServer server;
    PlugIn();
    const std::string servers = AppFile(true, "Servers.conf");
    std::filesystem::create_directories(std::filesystem::path(servers).parent_path());
    { std::ofstream(servers) << "vendor=" << server.Url() << "\n"; }
    std::filesystem::create_directories(AppFile(false, "Logs"));
    const WinRun run = RunCli({"--once", "--update", "--device", "E:"});
    EXPECT_EQ(run.Status, 0) << run.Output;
    ExpectUpdated();
    EXPECT_NE(ReadFile(AppFile(false, "Logs\\main.log")).find("version 1.0 confirmed"),
              std::string::npos);
}

} // namespace
} // namespace pelto::test
