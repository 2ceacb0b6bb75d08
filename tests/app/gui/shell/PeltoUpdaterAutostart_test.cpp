// The package's autostart entry on a real X display (Xvfb, openbox, tint2): its command,
// run with the built program as "pelto-updater", leaves the program in the tray.
#include "tests/support/GuiProcess.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

const std::string DesktopFolder = std::string(PELTO_TEST_DATA_DIR) + "/../../app/desktop";

// The command of a desktop entry: its Exec line, without the key.
std::string ExecLine(const std::string& Entry) {
    std::istringstream lines(ReadFile(Entry));
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with("Exec="))
            return line.substr(5);
    return {};
}

class PeltoUpdaterAutostartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = TrayDesktop::MissingProgram(); !missing.empty())
            PELTO_SKIP_MISSING_TOOL() << missing << " is not installed: no desktop to test on";
        ASSERT_TRUE(FDesktop.Start(FTemp.Path() + "/desktop.txt"))
            << ReadFile(FTemp.Path() + "/desktop.txt");
        FServer.UseAsVendor();
        std::filesystem::create_directories(LogFolder());
        std::filesystem::create_directories(FTemp.Path() + "/run");
        ::chmod((FTemp.Path() + "/run").c_str(), 0700);
        // The installed name, found in PATH as a desktop finds it.
        std::filesystem::create_directories(FTemp.Path() + "/bin");
        std::filesystem::create_symlink(GuiProcess::PeltoUpdater(),
                                        FTemp.Path() + "/bin/pelto-updater");
    }

    void TearDown() override { FApp.reset(); }

    std::string LogFolder() const { return FTemp.Path() + "/data/Halvane/Pelto Updater/Logs"; }
    std::string Log() const { return ReadFile(LogFolder() + "/main.log"); }
    bool WaitForLog(const std::string& Text) {
        return WaitUntil([&] { return Log().find(Text) != std::string::npos; }, 60s);
    }

    // Runs the command of a desktop entry the way a session does: the program named in it
    // looked up in PATH.
    std::unique_ptr<GuiProcess> Launch(const std::string& Command) {
        const char* path = std::getenv("PATH");
        return std::make_unique<GuiProcess>(
            std::vector<std::string>{"/bin/sh", "-c", "exec " + Command},
            std::map<std::string, std::string>{
                {"PATH", FTemp.Path() + "/bin:" + (path ? path : "/usr/bin:/bin")},
                {"QT_QPA_PLATFORM", "xcb"},
                {"XDG_DATA_HOME", FTemp.Path() + "/data"},
                {"XDG_CONFIG_HOME", FTemp.Path() + "/data"},
                {"XDG_STATE_HOME", FTemp.Path() + "/data"},
                {"XDG_CACHE_HOME", FTemp.Path() + "/data"},
                {"XDG_RUNTIME_DIR", FTemp.Path() + "/run"},
                {"PELTO_DRIVES", ""}},
            FTemp.Path() + "/app.txt");
    }

    TempFolder FTemp;
    VendorServer FServer;
    TrayDesktop FDesktop;
    std::unique_ptr<GuiProcess> FApp;
};

// After login the program waits in the tray with its window hidden; opening it from the
// menu then brings the window of the running program up.
TEST_F(PeltoUpdaterAutostartTest, StartsInTheTrayAndASecondStartShowsTheWindow) {
    const std::string autostart =
        ExecLine(DesktopFolder + "/autostart/com.halvane.PeltoUpdater.desktop");
    ASSERT_TRUE(autostart.starts_with("pelto-updater ")) << autostart;
    FApp = Launch(autostart);
    ASSERT_TRUE(WaitForLog("Main window: in the tray"))
        << Log() << ReadFile(FTemp.Path() + "/app.txt");
    EXPECT_TRUE(WaitUntil(IconInTray, 30s, 100ms)) << Shell("xwininfo -root -tree");
    EXPECT_EQ(VisibleMainWindow(), "");
    EXPECT_EQ(Log().find("Main window: shown"), std::string::npos) << Log();
    EXPECT_TRUE(FApp->Running());

    const std::string menu = ExecLine(DesktopFolder + "/com.halvane.PeltoUpdater.desktop");
    ASSERT_TRUE(menu.starts_with("pelto-updater")) << menu;
    auto second = Launch(menu);
    const std::optional<int> status = second->Wait(30s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms));
    EXPECT_TRUE(WaitForLog("Main window: shown")) << Log();
    EXPECT_TRUE(WaitUntil([] { return !IconInTray(); }, 30s, 100ms));
    EXPECT_TRUE(FApp->Running());
}

} // namespace
} // namespace pelto::test
