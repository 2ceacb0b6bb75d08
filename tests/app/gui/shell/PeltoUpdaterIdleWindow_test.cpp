// The window shown and left alone on a real X display (Xvfb, openbox, tint2, a session bus
// of the test's own), with the vendor's news rotating: between the news fades nothing runs
// on its user-interface thread; sent to the tray, it keeps only threads that wait for
// something. Read from outside, as the kernel counts that thread's
// context switches (/proc/PID/task/PID/status) in tenths of a second, and measured the same
// way on a bare Qt window, whose thread sleeps from its first paint on. A timer or an
// animation left running between fades wakes the thread in every stretch of a second or so,
// and shows here; a benchmark's average would hide it among the fades.
#include "tests/support/GuiProcess.h"
#include "tests/support/MissingTool.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/UpdaterRun.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr auto Tenth = 100ms;
// A fade repaints the panel some 60 times a second: about a dozen switches a tenth.
constexpr long FadeSwitches = 5;
// Between the end of an item's fade-in and its fade-out the panel stands still for 4 s; a
// program that truly sleeps there is quiet for well over this at a stretch, even with
// a look at the desktop every 2 s.
constexpr int QuietTenths = 15;

// The context switches of the main thread of Pid so far; -1 once it is gone.
long MainThreadSwitches(pid_t Pid) {
    std::ifstream status("/proc/" + std::to_string(Pid) + "/task/" + std::to_string(Pid) +
                         "/status");
    if (!status)
        return -1;
    long sum = 0;
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string name;
        long count = 0;
        if (fields >> name >> count &&
            (name == "voluntary_ctxt_switches:" || name == "nonvoluntary_ctxt_switches:"))
            sum += count;
    }
    return sum;
}

// The main thread's switches per tenth of a second, read until Enough says the series so
// far is enough or Limit has passed; the series (a string for the failure's message).
struct TSeries {
    std::vector<long> Tenths;
    std::string Text() const {
        std::string text;
        for (long count : Tenths)
            text += std::to_string(count) + ' ';
        return text;
    }
};

TSeries Watch(pid_t Pid, const std::function<bool(const std::vector<long>&)>& Enough,
              std::chrono::seconds Limit) {
    TSeries series;
    long last = MainThreadSwitches(Pid);
    TClock::time_point next = TClock::now();
    const TClock::time_point end = next + Limit;
    while (last >= 0 && TClock::now() < end && !Enough(series.Tenths)) {
        next += Tenth;
        std::this_thread::sleep_until(next);
        const long now = MainThreadSwitches(Pid);
        if (now < 0)
            break;
        series.Tenths.push_back(now - last);
        last = now;
    }
    return series;
}

// Whether the series has QuietTenths tenths without a single switch in a row, after its
// first tenth with a fade when AfterFade.
bool QuietStretch(const std::vector<long>& Tenths, bool AfterFade) {
    bool faded = !AfterFade;
    int quiet = 0;
    for (long count : Tenths) {
        faded = faded || count >= FadeSwitches;
        quiet = count == 0 ? quiet + 1 : 0;
        if (faded && quiet >= QuietTenths)
            return true;
    }
    return false;
}

// The names of the threads of Pid, sorted.
std::vector<std::string> ThreadNames(pid_t Pid) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/task", error)) {
        std::string name = ReadFile(task.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::string>& Names) {
    std::string text;
    for (const std::string& name : Names)
        text += "\"" + name + "\" ";
    return text;
}

bool BareWindowShown() {
    return !Shell("xdotool search --onlyvisible --name '^Bare Qt$'").empty();
}

// A desktop of the test's own with its session bus, and the demo content, whose feed has
// news that rotate while the window shows.
class PeltoUpdaterIdleWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = TrayDesktop::MissingProgram(); !missing.empty())
            PELTO_SKIP_MISSING_TOOL() << missing << " is not installed: no desktop to test on";
        if (!PrivateSessionBus::Available())
            PELTO_SKIP_MISSING_TOOL() << "dbus-daemon is not installed";
        FBus = std::make_unique<PrivateSessionBus>(FRun.Path());
        ASSERT_TRUE(FBus->Running());
        ASSERT_TRUE(FDesktop.Start(FRun.Path() + "/desktop.txt"))
            << ReadFile(FRun.Path() + "/desktop.txt");
        FVendor.UseAsVendor();
    }

    UpdaterRun FRun;
    std::unique_ptr<PrivateSessionBus> FBus;
    TrayDesktop FDesktop;
    VendorServer FVendor;
};

TEST_F(PeltoUpdaterIdleWindowTest, SleepsBetweenTheNewsFadesAsABareQtWindowSleeps) {
    {
        GuiProcess bare({std::string(PELTO_BINARY_DIR) + "/bench/pelto_bench_bare_qt", "window"},
                        {{"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", FRun.Path() + "/run"}},
                        FRun.Path() + "/bare.txt");
        ASSERT_TRUE(WaitUntil(BareWindowShown, 30s, 100ms)) << ReadFile(FRun.Path() + "/bare.txt");
        const TSeries series = Watch(
            bare.Pid(), [](const std::vector<long>& T) { return QuietStretch(T, false); }, 10s);
        // Else this machine wakes even a bare window: nothing can be read of ours here.
        ASSERT_TRUE(QuietStretch(series.Tenths, false))
            << "the bare Qt window's switches per tenth: " << series.Text();
    }

    auto app = FRun.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "xcb"}});
    ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 60s, 100ms))
        << FRun.Output();
    // Three rotations of the news at most: a fade and the still stretch after it come in one.
    const TSeries series = Watch(
        app->Pid(), [](const std::vector<long>& T) { return QuietStretch(T, true); }, 20s);
    EXPECT_TRUE(QuietStretch(series.Tenths, true))
        << "no fade followed by " << QuietTenths * 100
        << " ms without a wake-up of the user-interface thread; its switches per tenth: "
        << series.Text() << "\n"
        << FRun.Log();
}

// Qt's painting hands large fills to its thread pool, several threads for a window's paint;
// with Qt's own expiry they waited 30 s for nothing, all the while the program sat in the
// tray.
TEST_F(PeltoUpdaterIdleWindowTest, InTheTrayKeepsOnlyThreadsThatWaitForSomething) {
    auto app = FRun.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "xcb"}});
    ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 60s, 100ms))
        << FRun.Output();
    ASSERT_TRUE(FRun.WaitForLog("Main window: shown")) << FRun.Log();

    Shell("xdotool windowactivate --sync " + VisibleMainWindow() + " key alt+F4");
    ASSERT_TRUE(FRun.WaitForLog("Main window: in the tray")) << FRun.Log();
    // The user-interface thread, the connection thread (both under the program's name),
    // Qt's reader of the X connection and its D-Bus thread.
    const std::vector<std::string> waiting{"PeltoUpdater", "PeltoUpdater", "QDBusConnection",
                                           "QXcbEventQueue"};
    EXPECT_TRUE(WaitUntil([&] { return ThreadNames(app->Pid()) == waiting; }, 15s, 100ms))
        << Joined(ThreadNames(app->Pid()));
}

} // namespace
} // namespace pelto::test
