// Ending the windowed program from outside (a logout, a shutdown, `kill`, Ctrl+C) ends it as
// Exit does: the settings are written, a copy in progress is cancelled and leaves the device
// as it was.
#include "tests/support/MissingTool.h"
#include "tests/support/SlowDrive.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/UpdaterRun.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

// Each signal ends the program within seconds, with exit code 0 and its settings written.
TEST(PeltoUpdaterEndingTest, EachSignalEndsTheProgramAsExitDoes) {
    VendorServer server;
    server.UseAsVendor();
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        UpdaterRun run;
        auto app = run.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "offscreen"}});
        ASSERT_TRUE(run.WaitForLog("Main window: shown")) << run.Log() << run.Output();
        ASSERT_FALSE(std::filesystem::exists(run.SettingsFile()));
        ::kill(app->Pid(), signal);
        EXPECT_TRUE(EndsWithZero(*app, 10s)) << run.Log();
        EXPECT_EQ(run.LogCount("Signal " + std::to_string(signal) + " received: ending"), 1u);
        EXPECT_TRUE(std::filesystem::exists(run.SettingsFile()));
    }
}

class PeltoUpdaterEndingDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = TrayDesktop::MissingProgram(); !missing.empty())
            PELTO_SKIP_MISSING_TOOL() << missing << " is not installed: no desktop to test on";
        ASSERT_TRUE(FDesktop.Start(FRun.Path() + "/desktop.txt"))
            << ReadFile(FRun.Path() + "/desktop.txt");
    }

    // Clicks at a point of a window given in its own coordinates.
    static void Click(const std::string& Window, int X, int Y) {
        Shell("xdotool mousemove --window " + Window + " " + std::to_string(X) + " " +
              std::to_string(Y) + " click 1");
    }
    // The windows shown now, one identifier a line.
    static std::string VisibleWindows() { return Shell("xdotool search --onlyvisible --class ."); }
    static std::string VisibleWindow(const std::string& Title) {
        const std::string id = Shell("xdotool search --onlyvisible --name '^" + Title + "$'");
        return id.substr(0, id.find('\n'));
    }

    UpdaterRun FRun;
    TrayDesktop FDesktop;
};

// A language chosen in Settings survives a SIGTERM (as from a logout).
TEST_F(PeltoUpdaterEndingDesktopTest, ALanguageChosenBeforeSigtermIsKept) {
    VendorServer server;
    server.UseAsVendor();
    auto app = FRun.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "xcb"}});
    ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 60s, 100ms))
        << FRun.Output();
    const std::string window = VisibleMainWindow();
    // The drawer opens under the pointer; its first button is Settings.
    ASSERT_TRUE(WaitUntil(
        [&] {
            Shell("xdotool mousemove --window " + window +
                  " 300 300 sleep 0.2 mousemove --window " + window + " 7 300 sleep 0.6");
            Click(window, 65, 107);
            return WaitUntil([] { return !VisibleWindow("Settings").empty(); }, 2s, 100ms);
        },
        30s, 100ms));
    const std::string dialog = VisibleWindow("Settings");
    // The language list, opened (a window of its own): "Deutsch" found by typing its first
    // letters; then OK.
    const std::string before = "\n" + VisibleWindows();
    Click(dialog, 126, 69);
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::istringstream after(VisibleWindows());
            for (std::string id; std::getline(after, id);)
                if (before.find("\n" + id + "\n") == std::string::npos)
                    return true;
            return false;
        },
        10s, 50ms));
    Shell("xdotool type --delay 60 Deu; xdotool key Return");
    Click(dialog, 233, 180);
    ASSERT_TRUE(WaitUntil([] { return VisibleWindow("Settings").empty(); }, 30s, 100ms));

    ::kill(app->Pid(), SIGTERM);
    EXPECT_TRUE(EndsWithZero(*app, 10s)) << FRun.Log();
    EXPECT_NE(ReadFile(FRun.SettingsFile()).find("<AppLanguage>de</AppLanguage>"),
              std::string::npos)
        << ReadFile(FRun.SettingsFile());
}

// SIGTERM while the new software is copied to the device: the copy is cancelled, the device
// keeps its old installer and no partial file stays behind.
TEST_F(PeltoUpdaterEndingDesktopTest, SigtermDuringACopyLeavesTheDeviceAsItWas) {
    // A card that writes slowly: the copy of the installer lasts seconds, not milliseconds.
    SlowDrive drive(40ms);
    if (!drive.Mounted())
        PELTO_SKIP_OR_FAIL(drive.ToolMissing()) << drive.SkipReason();
    // The demo content with an installer large enough that its copy takes a while.
    const std::string content = FRun.Path() + "/content";
    std::filesystem::copy(VendorServer::DemoContentFolder(), content,
                          std::filesystem::copy_options::recursive);
    {
        std::ofstream installer(content + "/pelto/UpdatePelto.exe", std::ios::binary);
        const std::string block(1 << 20, 'N');
        for (int i = 0; i < 32; ++i)
            installer << block;
    }
    VendorServer server(content);
    server.UseAsVendor();
    drive.Install(otRegular);
    const std::string old = drive.WriteFile("UpdatePelto.exe", "the old installer");

    auto app =
        FRun.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "xcb"}, {"PELTO_DRIVES", drive.Path()}});
    // The installer is downloaded by itself; then "Update Pelto" copies it.
    ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 60s, 100ms))
        << FRun.Output();
    const std::string partial = old + ".pelto-part";
    ASSERT_TRUE(WaitUntil(
        [&] {
            Click(VisibleMainWindow(), 554, 130);
            return WaitUntil([&] { return std::filesystem::exists(partial); }, 1s, 20ms);
        },
        120s, 100ms))
        << FRun.Log();

    ::kill(app->Pid(), SIGTERM);
    EXPECT_TRUE(EndsWithZero(*app, 10s)) << FRun.Log();
    EXPECT_EQ(ReadFile(old), "the old installer");
    EXPECT_FALSE(std::filesystem::exists(partial));
}

} // namespace
} // namespace pelto::test
