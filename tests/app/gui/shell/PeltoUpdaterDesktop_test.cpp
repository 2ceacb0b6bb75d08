// The windowed program on a real X display: Xvfb with a window manager (openbox) and a
// tray host (tint2), against the local vendor server with a folder that plays a device.
#include "tests/support/GuiProcess.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

class PeltoUpdaterDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = TrayDesktop::MissingProgram(); !missing.empty())
            PELTO_SKIP_MISSING_TOOL() << missing << " is not installed: no desktop to test on";
        ASSERT_TRUE(FDesktop.Start(FTemp.Path() + "/desktop.txt"))
            << ReadFile(FTemp.Path() + "/desktop.txt");
        FServer.UseAsVendor();
        FDrive.Install(otRegular);
        std::filesystem::create_directories(LogFolder());
        std::filesystem::create_directories(FTemp.Path() + "/run");
        ::chmod((FTemp.Path() + "/run").c_str(), 0700);
    }

    // Ends the program while the desktop, server and device folder still exist, also when an
    // assertion has left the test early.
    void TearDown() override { FApp.reset(); }

    std::string LogFolder() const { return FTemp.Path() + "/data/Halvane/Pelto Updater/Logs"; }
    std::string Log() const { return ReadFile(LogFolder() + "/main.log"); }
    // Searches the whole log, so a text logged earlier in the test matches at once; a repeated
    // event needs another check.
    bool WaitForLog(const std::string& Text) {
        return WaitUntil([&] { return Log().find(Text) != std::string::npos; }, 60s);
    }

    std::unique_ptr<GuiProcess> Start(const std::string& Argument = "-postinst") {
        return std::make_unique<GuiProcess>(
            // "-postinst": a newer program a server may offer is never installed from a test.
            std::vector<std::string>{GuiProcess::PeltoUpdater(), "-postinst", Argument},
            std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "xcb"},
                                               {"XDG_DATA_HOME", FTemp.Path() + "/data"},
                                               {"XDG_CONFIG_HOME", FTemp.Path() + "/data"},
                                               {"XDG_STATE_HOME", FTemp.Path() + "/data"},
                                               {"XDG_CACHE_HOME", FTemp.Path() + "/data"},
                                               {"XDG_RUNTIME_DIR", FTemp.Path() + "/run"},
                                               {"PELTO_DRIVES", FDrive.Path()}},
            FTemp.Path() + "/app.txt");
    }

    TempFolder FTemp;
    VendorServer FServer;
    PeltoDriveFolder FDrive;
    TrayDesktop FDesktop;
    std::unique_ptr<GuiProcess> FApp;
};

// Shows the device, goes to the tray when closed, comes back on a second start.
TEST_F(PeltoUpdaterDesktopTest, ShowsTheDeviceGoesToTheTrayAndComesBack) {
    FApp = Start();
    ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 60s, 100ms))
        << ReadFile(FTemp.Path() + "/app.txt");
    // The closing bracket is left out, so whatever the log puts after the path does not matter.
    ASSERT_TRUE(WaitForLog("Main window: device shown: Pelto (" + FDrive.Path())) << Log();
    EXPECT_FALSE(IconInTray());

    // --sync waits until the window is active; without it the keys could go elsewhere.
    Shell("xdotool windowactivate --sync " + VisibleMainWindow() + " key alt+F4");
    ASSERT_TRUE(WaitForLog("Main window: in the tray")) << Log();
    EXPECT_TRUE(WaitUntil([] { return VisibleMainWindow().empty(); }, 30s, 100ms));
    EXPECT_TRUE(WaitUntil(IconInTray, 30s, 100ms)) << Shell("xwininfo -root -tree");
    EXPECT_TRUE(FApp->Running());

    auto second = Start();
    const std::optional<int> status = second->Wait(30s);
    // An empty status fails here before it is dereferenced, and WEXITSTATUS has a meaning only
    // after a normal exit.
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // The second process has ended by now, so a visible window is the first one's.
    EXPECT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms));
    EXPECT_TRUE(WaitUntil([] { return !IconInTray(); }, 30s, 100ms));
}

// Where the visible main window is and how large, without its id.
std::string Placement() {
    const std::string geometry = Shell("xdotool getwindowgeometry " + VisibleMainWindow());
    return geometry.substr(geometry.find('\n') + 1);
}

// What the window manager manages and which window is active, every change of them, as
// the X server reports it to a client that watches the root window.
class WindowManagerWatch {
  public:
    explicit WindowManagerWatch(const std::string& File)
        : FFile(File),
          FSpy({GuiProcess::FindProgram("stdbuf"), "-oL", GuiProcess::FindProgram("xprop"), "-root",
                "-spy", "_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW"},
               {}, File) {}

    // The lines seen so far: the state when the watch began, then one per change.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream text(ReadFile(FFile));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

  private:
    std::string FFile;
    GuiProcess FSpy;
};

// At login no window is seen: none is mapped for the window manager to manage (no task bar
// button) and none takes the keyboard; the icon is there, and the window's first showing is
// placed as that of a normal start.
TEST_F(PeltoUpdaterDesktopTest, StartupShowsNoWindowAndTheFirstShowingIsPlacedAsANormalStart) {
    // No device: the end of its software's download would bring the window up.
    std::filesystem::remove(FDrive.Path() + "/PELTO.NAV");
    FApp = Start();
    ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 60s, 100ms))
        << ReadFile(FTemp.Path() + "/app.txt");
    const std::string normal = Placement();
    auto quit = Start("--quit");
    ASSERT_TRUE(quit->Wait(30s));
    ASSERT_TRUE(FApp->Wait(30s));
    ASSERT_TRUE(WaitUntil([] { return VisibleMainWindow().empty(); }, 30s, 100ms));

    WindowManagerWatch watch(FTemp.Path() + "/spy.txt");
    ASSERT_TRUE(WaitUntil([&] { return watch.Lines().size() >= 2; }, 30s, 100ms));
    const std::vector<std::string> before = watch.Lines();
    FApp = Start("-startup");
    ASSERT_TRUE(WaitForLog("Main window: in the tray")) << Log();
    // Well into the start: the first look for devices is over.
    ASSERT_TRUE(WaitForLog("[ConThrd] Found 0 Pelto drives")) << Log();
    EXPECT_TRUE(WaitUntil(IconInTray, 30s, 100ms)) << Shell("xwininfo -root -tree");
    for (const std::string& line : watch.Lines())
        EXPECT_TRUE(std::find(before.begin(), before.end(), line) != before.end())
            << "the window manager saw a window of the program: " << line;
    EXPECT_TRUE(VisibleMainWindow().empty());

    auto second = Start();
    EXPECT_TRUE(second->Wait(30s));
    ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms)) << Log();
    EXPECT_TRUE(WaitUntil([&] { return Placement() == normal; }, 30s, 100ms))
        << Placement() << "not\n"
        << normal;
}

} // namespace
} // namespace pelto::test
