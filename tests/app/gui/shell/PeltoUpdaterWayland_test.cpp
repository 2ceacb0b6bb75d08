// The windowed program under a Wayland compositor (weston, headless): its window carries the
// menu entry's id, "-startup" shows nothing until a second start asks for the window, and a
// StatusNotifierItem panel that starts after the program takes its icon.
#include "tests/support/MissingTool.h"
#include "tests/support/SessionBus.h"
#include "tests/support/StatusNotifierPanel.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/UpdaterRun.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

// With WAYLAND_DEBUG set, libwayland prints a request as its name and its arguments in
// parentheses. Ending at the bracket matches get_toplevel whatever new id follows, while AppId
// holds its whole argument, so another id does not count.
constexpr char Toplevel[] = "get_toplevel(";
constexpr char AppId[] = "set_app_id(\"com.halvane.PeltoUpdater\")";

// The search resumes one character after the start of each match, so overlapping ones count too:
// "aa" is found twice in "aaa".
size_t Count(const std::string& Text, const std::string& What) {
    size_t count = 0;
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1))
        ++count;
    return count;
}

class PeltoUpdaterWaylandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string weston = GuiProcess::FindProgram("weston");
        if (weston.empty())
            PELTO_SKIP_MISSING_TOOL()
                << "weston is not installed: no Wayland compositor to test under";
        // Qt cannot start with QT_QPA_PLATFORM=wayland without this plugin, so both layouts, with
        // and without the architecture in the path, are tried before skipping.
        if (!std::filesystem::exists("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/"
                                     "libqwayland-generic.so") &&
            !std::filesystem::exists("/usr/lib/qt6/plugins/platforms/libqwayland-generic.so"))
            PELTO_SKIP_MISSING_TOOL() << "qt6-wayland is not installed";
        // Clients look for the socket name in XDG_RUNTIME_DIR, so weston gets a folder of the run;
        // an idle time of 0 keeps it from going idle during a test.
        FCompositor = std::make_unique<GuiProcess>(
            std::vector<std::string>{weston, "--backend=headless-backend.so", "--socket=wl-pelto",
                                     "--idle-time=0"},
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", FRun.Path() + "/run"}},
            FRun.Path() + "/weston.txt");
        if (!WaitUntil([&] { return std::filesystem::exists(FRun.Path() + "/run/wl-pelto"); }, 30s))
            GTEST_SKIP() << "weston did not start here: " << ReadFile(FRun.Path() + "/weston.txt");
        FServer.UseAsVendor();
        // No X display to fall back on.
        if (const char* display = std::getenv("DISPLAY"))
            FDisplay = display;
        ::unsetenv("DISPLAY");
    }

    // This runs after a skipped SetUp too: FApp is null and FDisplay empty then, so neither step
    // does anything. The program ends here while the compositor, a member, is still there.
    void TearDown() override {
        FApp.reset();
        if (FDisplay)
            ::setenv("DISPLAY", FDisplay->c_str(), 1);
    }

    // The protocol log in the program's output shows what it asks of the compositor.
    std::unique_ptr<GuiProcess> Start(const std::vector<std::string>& Arguments) {
        return FRun.Start(Arguments, {{"QT_QPA_PLATFORM", "wayland"},
                                      {"WAYLAND_DISPLAY", "wl-pelto"},
                                      {"WAYLAND_DEBUG", "1"}});
    }

    UpdaterRun FRun;
    std::unique_ptr<GuiProcess> FCompositor;
    VendorServer FServer;
    // A copy, since the pointer from getenv may not outlive unsetenv; when empty, TearDown leaves
    // DISPLAY alone.
    std::optional<std::string> FDisplay;
    std::unique_ptr<GuiProcess> FApp;
};

TEST_F(PeltoUpdaterWaylandTest, TheWindowCarriesTheEntryIdAndStartupShowsNothing) {
    FApp = Start({"-startup", "-postinst"});
    EXPECT_TRUE(FRun.WaitForLog("Main window: hidden at start (no notification area)"))
        << FRun.Log() << FRun.Output();
    EXPECT_TRUE(FRun.WaitForLog("[ConThrd]")) << FRun.Log();
    // A window on screen needs an xdg_toplevel, so no such request in the output means none was
    // asked for, not even briefly.
    EXPECT_EQ(Count(FRun.Output(), Toplevel), 0u) << FRun.Output();

    auto second = Start({"-postinst"});
    EXPECT_TRUE(EndsWithZero(*second, 30s));
    EXPECT_TRUE(FRun.WaitForLog("Main window: shown")) << FRun.Log();
    EXPECT_TRUE(WaitUntil([&] { return Count(FRun.Output(), AppId) == 1; }, 30s)) << FRun.Output();
    // set_app_id is a request on an existing toplevel, so get_toplevel is already in the output
    // once the id has been seen, and needs no wait.
    EXPECT_EQ(Count(FRun.Output(), Toplevel), 1u);
    EXPECT_TRUE(FApp->Running());
}

// Wayland has no XEmbed: the panel's StatusNotifierItem host, started after the program (as
// at login), is the only way into the tray; its click opens the window.
TEST_F(PeltoUpdaterWaylandTest, APanelThatStartsLaterTakesTheIcon) {
    if (const std::string missing = StatusNotifierPanel::MissingProgram(); !missing.empty())
        PELTO_SKIP_MISSING_TOOL() << missing << " is not installed";
    if (!PrivateSessionBus::Available())
        PELTO_SKIP_MISSING_TOOL() << "dbus-daemon is not installed";
    // Local to the test body, the bus and the panel end before TearDown stops the program; the bus
    // comes up first so that the program can find it.
    PrivateSessionBus bus(FRun.Path());
    ASSERT_TRUE(bus.Running());
    FApp = Start({"-startup", "-postinst"});
    ASSERT_TRUE(FRun.WaitForLog("Main window: hidden at start (no notification area)"))
        << FRun.Log() << FRun.Output();

    StatusNotifierPanel panel;
    ASSERT_TRUE(panel.Start(FRun.Path(), true)) << panel.Output();
    ASSERT_TRUE(WaitUntil([] { return !RegisteredItem().empty(); }, 60s, 100ms))
        << FRun.Log() << panel.Output();
    EXPECT_TRUE(FRun.WaitForLog("Notification area: present")) << FRun.Log();
    // Taking the icon must not open a window; the zero also ties the count of 1 below to the
    // click.
    EXPECT_EQ(Count(FRun.Output(), Toplevel), 0u);

    // The two numbers are Activate's x and y, a screen position given as a hint.
    Shell("dbus-send --session --print-reply --dest=" + RegisteredItem() +
          " /StatusNotifierItem org.kde.StatusNotifierItem.Activate int32:0 int32:0");
    EXPECT_TRUE(FRun.WaitForLog("Main window: shown")) << FRun.Log();
    EXPECT_TRUE(WaitUntil([&] { return Count(FRun.Output(), Toplevel) == 1; }, 30s))
        << FRun.Output();
    EXPECT_TRUE(FApp->Running());
}

} // namespace
} // namespace pelto::test
