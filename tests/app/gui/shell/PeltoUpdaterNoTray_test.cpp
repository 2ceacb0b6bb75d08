// The windowed program on a desktop without a notification area (Xvfb and openbox, as GNOME
// has none by default): it can always be reached and always be ended, and it takes up a
// tray host that starts later.
#include "foundation/platform/Descriptor.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/UpdaterRun.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

// Opens Count connections to the restore socket at Path that say nothing, as any program of
// the user could.
std::vector<TDescriptor> IdleConnections(const std::string& Path, int Count) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, Path.c_str(), sizeof address.sun_path - 1);
    std::vector<TDescriptor> connections;
    for (int i = 0; i < Count; ++i) {
        TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (::connect(socket.Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            connections.push_back(std::move(socket));
    }
    return connections;
}

// Whether the program has closed every one of Connections (each reads its end).
bool AllClosed(const std::vector<TDescriptor>& Connections) {
    for (const TDescriptor& each : Connections) {
        pollfd entry{each.Fd, POLLIN, 0};
        char byte = 0;
        if (::poll(&entry, 1, 0) != 1 || ::recv(each.Fd, &byte, 1, MSG_DONTWAIT) != 0)
            return false;
    }
    return true;
}

class PeltoUpdaterNoTrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = TrayDesktop::MissingProgram(); !missing.empty())
            PELTO_SKIP_MISSING_TOOL() << missing << " is not installed: no desktop to test on";
        ASSERT_TRUE(FDesktop.Start(FRun.Path() + "/desktop.txt", false))
            << ReadFile(FRun.Path() + "/desktop.txt");
        FServer.UseAsVendor();
    }

    void TearDown() override { FApp.reset(); }

    // "-postinst": the demo server offers a newer program, which would end this one.
    std::unique_ptr<GuiProcess> Start(std::vector<std::string> Arguments = {}) {
        Arguments.push_back("-postinst");
        return FRun.Start(Arguments, {{"QT_QPA_PLATFORM", "xcb"}});
    }
    static bool WindowShown() { return !VisibleMainWindow().empty(); }

    UpdaterRun FRun;
    VendorServer FServer;
    TrayDesktop FDesktop;
    std::unique_ptr<GuiProcess> FApp;
};

// Closing the window ends the program as Exit does: the settings are written.
TEST_F(PeltoUpdaterNoTrayTest, ClosingTheWindowEndsTheProgram) {
    FApp = Start();
    ASSERT_TRUE(WaitUntil(WindowShown, 60s, 100ms)) << FRun.Output();
    EXPECT_FALSE(std::filesystem::exists(FRun.SettingsFile()));
    Shell("xdotool windowactivate --sync " + VisibleMainWindow() + " key alt+F4");
    EXPECT_TRUE(EndsWithZero(*FApp, 30s)) << FRun.Log();
    EXPECT_TRUE(std::filesystem::exists(FRun.SettingsFile()));
    EXPECT_EQ(FRun.LogCount("Main window: closed without a notification area: ending"), 1u);
}

// "-startup" shows nothing but keeps watching; a second start (the menu entry) shows the
// window; the menu entry's Quit action ends the program, and with nothing running it just
// ends.
TEST_F(PeltoUpdaterNoTrayTest, StartupShowsNothingASecondStartShowsItQuitEndsIt) {
    FApp = Start({"-startup"});
    ASSERT_TRUE(FRun.WaitForLog("Main window: hidden at start (no notification area)"))
        << FRun.Log() << FRun.Output();
    ASSERT_TRUE(FRun.WaitForLog("[ConThrd]")) << FRun.Log(); // the connection thread works
    EXPECT_FALSE(WindowShown());
    EXPECT_TRUE(FApp->Running());

    auto second = Start();
    EXPECT_TRUE(EndsWithZero(*second, 30s));
    EXPECT_TRUE(WaitUntil(WindowShown, 30s, 100ms)) << FRun.Log();

    auto quit = FRun.Start({"--quit"}, {{"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_TRUE(EndsWithZero(*quit, 30s));
    EXPECT_TRUE(EndsWithZero(*FApp, 30s)) << FRun.Log();
    EXPECT_EQ(FRun.LogCount("Quit request received"), 1u);
    EXPECT_TRUE(std::filesystem::exists(FRun.SettingsFile()));

    const size_t lines = FRun.Log().size();
    auto alone = FRun.Start({"--quit"}, {{"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_TRUE(EndsWithZero(*alone, 30s));
    EXPECT_EQ(FRun.Log().size(), lines) << FRun.Log();
    EXPECT_FALSE(WindowShown());
}

// Connections to the restore socket that never send a request (more than the program
// waits for at once) keep out neither a second start nor "--quit", and are let go.
TEST_F(PeltoUpdaterNoTrayTest, IdleConnectionsKeepOutNeitherASecondStartNorQuit) {
    FApp = Start({"-startup"});
    ASSERT_TRUE(FRun.WaitForLog("Main window: hidden at start (no notification area)"))
        << FRun.Log() << FRun.Output();
    const std::string socket = FRun.Path() + "/run/PELTOTRAYWINDOW";
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); }, 30s));

    const std::vector<TDescriptor> flood = IdleConnections(socket, 40);
    ASSERT_EQ(flood.size(), 40u);
    auto second = Start();
    EXPECT_TRUE(EndsWithZero(*second, 30s));
    EXPECT_TRUE(WaitUntil(WindowShown, 30s, 100ms)) << FRun.Log();
    EXPECT_TRUE(WaitUntil([&] { return AllClosed(flood); }, 30s));

    const std::vector<TDescriptor> again = IdleConnections(socket, 40);
    ASSERT_EQ(again.size(), 40u);
    auto quit = FRun.Start({"--quit"}, {{"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_TRUE(EndsWithZero(*quit, 30s));
    EXPECT_TRUE(EndsWithZero(*FApp, 30s)) << FRun.Log();
    EXPECT_EQ(FRun.LogCount("Quit request received"), 1u);
}

// A tray host that starts after the program (usual at login) takes the waiting program in;
// when it goes away the window comes back.
TEST_F(PeltoUpdaterNoTrayTest, ATrayHostThatComesLaterIsUsed) {
    FApp = Start({"-startup"});
    ASSERT_TRUE(FRun.WaitForLog("Main window: hidden at start (no notification area)"))
        << FRun.Log() << FRun.Output();
    ASSERT_TRUE(FDesktop.StartTrayHost());
    EXPECT_TRUE(WaitUntil(IconInTray, 30s, 100ms)) << Shell("xwininfo -root -tree");
    EXPECT_FALSE(WindowShown());

    ASSERT_TRUE(FDesktop.StopTrayHost());
    EXPECT_TRUE(WaitUntil(WindowShown, 30s, 100ms)) << FRun.Log();
    EXPECT_TRUE(FRun.WaitForLog("Notification area: gone")) << FRun.Log();

    // A tray again: closing goes there instead of ending.
    ASSERT_TRUE(FDesktop.StartTrayHost());
    ASSERT_TRUE(FRun.WaitForLog("Notification area: present", 2)) << FRun.Log();
    Shell("xdotool windowactivate --sync " + VisibleMainWindow() + " key alt+F4");
    EXPECT_TRUE(WaitUntil(IconInTray, 30s, 100ms)) << FRun.Log();
    EXPECT_TRUE(FApp->Running());
}

} // namespace
} // namespace pelto::test
