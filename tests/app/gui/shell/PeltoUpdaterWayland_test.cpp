// The windowed program under a Wayland compositor (weston, headless): its window carries the
// menu entry's id, and "-startup" shows nothing until a second start asks for the window.
#include "tests/support/MissingTool.h"
#include "tests/support/UpdaterRun.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

constexpr char Toplevel[] = "get_toplevel(";
constexpr char AppId[] = "set_app_id(\"com.halvane.PeltoUpdater\")";

size_t Count(const std::string& Text, const std::string& What) {
    size_t count = 0;
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1))
        ++count;
    return count;
}

TEST(PeltoUpdaterWaylandTest, TheWindowCarriesTheEntryIdAndStartupShowsNothing) {
    const std::string weston = GuiProcess::FindProgram("weston");
    if (weston.empty())
        PELTO_SKIP_MISSING_TOOL() << "weston is not installed: no Wayland compositor to test under";
    if (!std::filesystem::exists("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/"
                                 "libqwayland-generic.so") &&
        !std::filesystem::exists("/usr/lib/qt6/plugins/platforms/libqwayland-generic.so"))
        PELTO_SKIP_MISSING_TOOL() << "qt6-wayland is not installed";
    UpdaterRun run;
    GuiProcess compositor(
        {weston, "--backend=headless-backend.so", "--socket=wl-pelto", "--idle-time=0"},
        {{"XDG_RUNTIME_DIR", run.Path() + "/run"}}, run.Path() + "/weston.txt");
    if (!WaitUntil([&] { return std::filesystem::exists(run.Path() + "/run/wl-pelto"); }, 30s))
        GTEST_SKIP() << "weston did not start here: " << ReadFile(run.Path() + "/weston.txt");
    VendorServer server;
    server.UseAsVendor();
    // No X display to fall back on; the protocol log shows what the program asks of the
    // compositor.
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    ::unsetenv("DISPLAY");
    const std::map<std::string, std::string> wayland{
        {"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wl-pelto"}, {"WAYLAND_DEBUG", "1"}};

    auto app = run.Start({"-startup", "-postinst"}, wayland);
    EXPECT_TRUE(run.WaitForLog("Main window: hidden at start (no notification area)"))
        << run.Log() << run.Output();
    EXPECT_TRUE(run.WaitForLog("[ConThrd]")) << run.Log();
    EXPECT_EQ(Count(run.Output(), Toplevel), 0u) << run.Output();

    auto second = run.Start({"-postinst"}, wayland);
    EXPECT_TRUE(EndsWithZero(*second, 30s));
    EXPECT_TRUE(run.WaitForLog("Main window: shown")) << run.Log();
    EXPECT_TRUE(WaitUntil([&] { return Count(run.Output(), AppId) == 1; }, 30s)) << run.Output();
    EXPECT_EQ(Count(run.Output(), Toplevel), 1u);
    EXPECT_TRUE(app->Running());
    if (display)
        ::setenv("DISPLAY", savedDisplay.c_str(), 1);
}

} // namespace
} // namespace pelto::test
