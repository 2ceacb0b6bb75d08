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

#include <filesystem>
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

    void TearDown() override { FApp.reset(); }

    std::string LogFolder() const { return FTemp.Path() + "/data/Halvane/Pelto Updater/Logs"; }
    std::string Log() const { return ReadFile(LogFolder() + "/main.log"); }
    bool WaitForLog(const std::string& Text) {
        return WaitUntil([&] { return Log().find(Text) != std::string::npos; }, 60s);
    }

    std::unique_ptr<GuiProcess> Start() {
        return std::make_unique<GuiProcess>(
            // "-postinst": a newer program a server may offer is never installed from a test.
            std::vector<std::string>{GuiProcess::PeltoUpdater(), "-postinst"},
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
    ASSERT_TRUE(WaitForLog("Main window: device shown: Pelto (" + FDrive.Path())) << Log();
    EXPECT_FALSE(IconInTray());

    Shell("xdotool windowactivate --sync " + VisibleMainWindow() + " key alt+F4");
    ASSERT_TRUE(WaitForLog("Main window: in the tray")) << Log();
    EXPECT_TRUE(WaitUntil([] { return VisibleMainWindow().empty(); }, 30s, 100ms));
    EXPECT_TRUE(WaitUntil(IconInTray, 30s, 100ms)) << Shell("xwininfo -root -tree");
    EXPECT_TRUE(FApp->Running());

    auto second = Start();
    const std::optional<int> status = second->Wait(30s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms));
    EXPECT_TRUE(WaitUntil([] { return !IconInTray(); }, 30s, 100ms));
}

} // namespace
} // namespace pelto::test
