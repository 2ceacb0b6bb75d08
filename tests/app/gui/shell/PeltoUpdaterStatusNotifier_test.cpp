// The windowed program on a StatusNotifierItem panel (xfce4-panel's status tray, on a session
// bus of the test's own): its icon registers with the panel's watcher, also when the panel
// starts after the program, and a left click, which such panels send as Activate, opens the
// window; a panel that goes brings the window back.
#include "tests/support/MissingTool.h"
#include "tests/support/SessionBus.h"
#include "tests/support/StatusNotifierPanel.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/UpdaterRun.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

class PeltoUpdaterStatusNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = StatusNotifierPanel::MissingProgram(); !missing.empty())
            PELTO_SKIP_MISSING_TOOL() << missing << " is not installed";
        if (!TrayDesktop::MissingProgram().empty() || !PrivateSessionBus::Available())
            PELTO_SKIP_MISSING_TOOL() << "no desktop to test on";
        FBus = std::make_unique<PrivateSessionBus>(FRun.Path());
        ASSERT_TRUE(FBus->Running());
        ASSERT_TRUE(FDesktop.Start(FRun.Path() + "/desktop.txt", false))
            << ReadFile(FRun.Path() + "/desktop.txt");
        FServer.UseAsVendor();
    }

    void TearDown() override { FApp.reset(); }

    void StartInTheTray() {
        FApp = FRun.Start({"-startup", "-postinst"}, {{"QT_QPA_PLATFORM", "xcb"}});
    }

    // Activates the registered item as a panel does on a left click.
    static void Activate() {
        Shell("dbus-send --session --print-reply --dest=" + RegisteredItem() +
              " /StatusNotifierItem org.kde.StatusNotifierItem.Activate int32:0 int32:0");
    }

    UpdaterRun FRun;
    std::unique_ptr<PrivateSessionBus> FBus;
    TrayDesktop FDesktop;
    StatusNotifierPanel FPanel;
    VendorServer FServer;
    std::unique_ptr<GuiProcess> FApp;
};

TEST_F(PeltoUpdaterStatusNotifierTest, TheIconRegistersAndALeftClickOpensTheWindow) {
    ASSERT_TRUE(FPanel.Start(FRun.Path(), false)) << FPanel.Output();
    StartInTheTray();
    ASSERT_TRUE(WaitUntil([] { return !RegisteredItem().empty(); }, 60s, 100ms))
        << FRun.Log() << FRun.Output();
    ASSERT_TRUE(FRun.WaitForLog("Main window: in the tray")) << FRun.Log();
    EXPECT_TRUE(VisibleMainWindow().empty());

    Activate();
    EXPECT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms)) << FRun.Log();
    EXPECT_TRUE(FApp->Running());
}

// At login the program often starts before the panel. A panel on another display has no
// XEmbed tray for the program's: only its StatusNotifierItem host can take the icon.
TEST_F(PeltoUpdaterStatusNotifierTest, APanelThatStartsLaterTakesTheIconAndGoingShowsTheWindow) {
    StartInTheTray();
    ASSERT_TRUE(FRun.WaitForLog("Main window: hidden at start (no notification area)"))
        << FRun.Log() << FRun.Output();
    ASSERT_TRUE(FPanel.Start(FRun.Path(), true)) << FPanel.Output();
    ASSERT_TRUE(WaitUntil([] { return !RegisteredItem().empty(); }, 60s, 100ms))
        << FRun.Log() << FPanel.Output();
    EXPECT_TRUE(FRun.WaitForLog("Notification area: present")) << FRun.Log();
    EXPECT_TRUE(VisibleMainWindow().empty());

    // The window is never out of reach: a panel that goes brings it up.
    ASSERT_TRUE(FPanel.Stop());
    EXPECT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms)) << FRun.Log();
    EXPECT_TRUE(FRun.WaitForLog("Notification area: gone")) << FRun.Log();

    // A panel again: closing goes to it, and its click opens the window.
    ASSERT_TRUE(FPanel.Start(FRun.Path(), true)) << FPanel.Output();
    ASSERT_TRUE(FRun.WaitForLog("Notification area: present", 2)) << FRun.Log();
    Shell("xdotool windowactivate --sync " + VisibleMainWindow() + " key alt+F4");
    ASSERT_TRUE(WaitUntil([] { return !RegisteredItem().empty(); }, 60s, 100ms)) << FRun.Log();
    EXPECT_TRUE(WaitUntil([] { return VisibleMainWindow().empty(); }, 30s, 100ms));
    Activate();
    EXPECT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms)) << FRun.Log();
    EXPECT_TRUE(FApp->Running());
}

} // namespace
} // namespace pelto::test
