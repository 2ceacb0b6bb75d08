// The windowed program on a real X display: Xvfb with a window manager (openbox) and a
// tray host (tint2), against the local vendor server with a folder that plays a device.
#include "tests/support/GuiProcess.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

// All of these are needed; SetUp skips the test when one is missing.
const char* const DesktopPrograms[] = {"Xvfb", "openbox", "tint2", "xdotool", "xwininfo"};

// Returns what the command printed. A command that fails or cannot be started gives an empty or
// partial text and no error, so callers look for the content they expect and ask again.
std::string Shell(const std::string& Command) {
    std::string output;
    if (FILE* pipe = ::popen((Command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, read);
        ::pclose(pipe);
    }
    return output;
}

// Whether a window of the program sits inside tint2's tray: a descendant of tint2's window
// in the window tree.
bool IconInTray() {
    std::istringstream tree(Shell("xwininfo -root -tree"));
    std::string line;
    size_t trayIndent = std::string::npos;
    while (std::getline(tree, line)) {
        // xwininfo indents a child deeper than its parent. With tint2 at indent 5, a line at 8
        // lies inside it and the next line at 5 or less ends it. A blank line yields npos, which
        // is larger than any real indent and so ends nothing.
        const size_t indent = line.find_first_not_of(' ');
        if (trayIndent != std::string::npos && indent <= trayIndent)
            trayIndent = std::string::npos;
        // The bracket before the name ties the match to the window class that xwininfo prints in
        // brackets, so a window that merely has the name in its title does not count.
        if (line.find("(\"tint2\"") != std::string::npos)
            trayIndent = indent;
        else if (trayIndent != std::string::npos &&
                 line.find("(\"PeltoUpdater\"") != std::string::npos)
            return true;
    }
    return false;
}

// The id of the first match, or an empty string when no such window is visible. The pattern is
// anchored at both ends, so longer titles that contain this one do not match.
std::string VisibleWindow() {
    std::string id = Shell("xdotool search --onlyvisible --name '^Pelto Updater 1.6$'");
    return id.substr(0, id.find('\n'));
}

class PeltoUpdaterDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* program : DesktopPrograms)
            if (GuiProcess::FindProgram(program).empty())
                GTEST_SKIP() << program << " is not installed: no desktop to test on";
        // Takes a number from 200 to 699 out of the process id, so that test processes running
        // side by side seldom meet: process 1234 gets display :434.
        FDisplay = ":" + std::to_string(200 + ::getpid() % 500);
        const std::string socket = "/tmp/.X11-unix/X" + FDisplay.substr(1);
        // A socket left by an X server that was killed would end the wait below at once, before
        // the new server is listening.
        std::filesystem::remove(socket);
        ::setenv("DISPLAY", FDisplay.c_str(), 1);
        const std::string output = FTemp.Path() + "/desktop.txt";
        FXvfb = std::make_unique<GuiProcess>(
            std::vector<std::string>{GuiProcess::FindProgram("Xvfb"), FDisplay, "-screen", "0",
                                     "1024x700x24", "-nolisten", "tcp"},
            std::map<std::string, std::string>{}, output);
        // The window manager and the tray host are clients of this display and can only connect
        // once the server is there.
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); }, 30s));
        FWindowManager = std::make_unique<GuiProcess>(
            std::vector<std::string>{GuiProcess::FindProgram("openbox")},
            std::map<std::string, std::string>{}, output);
        FTrayHost =
            std::make_unique<GuiProcess>(std::vector<std::string>{GuiProcess::FindProgram("tint2")},
                                         std::map<std::string, std::string>{}, output);
        ASSERT_TRUE(WaitUntil(
            [] { return Shell("xwininfo -root -tree").find("\"tint2\"") != std::string::npos; },
            30s));
        // Start's own list names neither this address nor DISPLAY; both are set in the environment
        // of the test process.
        FServer.UseAsVendor();
        FDrive.Install(otRegular);
        std::filesystem::create_directories(LogFolder());
        std::filesystem::create_directories(FTemp.Path() + "/run");
        ::chmod((FTemp.Path() + "/run").c_str(), 0700);
    }

    // Ends the clients before the X server they are connected to. It also runs after a SetUp that
    // failed or skipped halfway, where resetting a pointer that is still null does nothing.
    void TearDown() override {
        FApp.reset();
        FTrayHost.reset();
        FWindowManager.reset();
        FXvfb.reset();
        ::unsetenv("DISPLAY");
    }

    std::string LogFolder() const { return FTemp.Path() + "/data/Halvane/Pelto Updater/Logs"; }
    std::string Log() const { return ReadFile(LogFolder() + "/main.log"); }
    bool WaitForLog(const std::string& Text) {
        return WaitUntil([&] { return Log().find(Text) != std::string::npos; }, 60s);
    }

    // Every start gets the same data and runtime folders, which lets a second one meet the first.
    std::unique_ptr<GuiProcess> Start() {
        return std::make_unique<GuiProcess>(
            // "-postinst": the demo server offers a newer program, which would end this one.
            std::vector<std::string>{GuiProcess::PeltoUpdater(), "-postinst"},
            std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "xcb"},
                                               {"XDG_DATA_HOME", FTemp.Path() + "/data"},
                                               {"XDG_RUNTIME_DIR", FTemp.Path() + "/run"},
                                               {"PELTO_DRIVES", FDrive.Path()}},
            FTemp.Path() + "/app.txt");
    }

    TempFolder FTemp;
    VendorServer FServer;
    PeltoDriveFolder FDrive;
    std::string FDisplay;
    std::unique_ptr<GuiProcess> FXvfb;
    std::unique_ptr<GuiProcess> FWindowManager;
    std::unique_ptr<GuiProcess> FTrayHost;
    std::unique_ptr<GuiProcess> FApp;
};

// Shows the device, goes to the tray when closed, comes back on a second start.
TEST_F(PeltoUpdaterDesktopTest, ShowsTheDeviceGoesToTheTrayAndComesBack) {
    FApp = Start();
    ASSERT_TRUE(WaitUntil([] { return !VisibleWindow().empty(); }, 60s))
        << ReadFile(FTemp.Path() + "/app.txt");
    ASSERT_TRUE(WaitForLog("Main window: device shown: Pelto (" + FDrive.Path())) << Log();
    EXPECT_FALSE(IconInTray());

    // The key is handled by the window manager, which closes the active window; --sync waits until
    // the window is active, so that the key does not reach another one.
    Shell("xdotool windowactivate --sync " + VisibleWindow() + " key alt+F4");
    ASSERT_TRUE(WaitForLog("Main window: in the tray")) << Log();
    // The window and the icon change on the X server in their own time, so both are polled instead
    // of being checked once after the log line.
    EXPECT_TRUE(WaitUntil([] { return VisibleWindow().empty(); }, 30s));
    EXPECT_TRUE(WaitUntil(IconInTray, 30s)) << Shell("xwininfo -root -tree");
    EXPECT_TRUE(FApp->Running());

    auto second = Start();
    // The second process has to end by itself with 0. An empty status, when it is still running
    // after the limit, fails the check that follows.
    const std::optional<int> status = second->Wait(30s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // The second process is gone by now, so a visible window can only belong to the first.
    EXPECT_TRUE(WaitUntil([] { return !VisibleWindow().empty(); }, 30s));
    EXPECT_TRUE(WaitUntil([] { return !IconInTray(); }, 30s));
}

} // namespace
} // namespace pelto::test
