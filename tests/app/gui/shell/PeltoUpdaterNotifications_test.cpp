// Balloons as desktop notifications: with a notification server (dunst) on a session bus of
// the test's own, the program waiting without a window tells of a device's updates through
// org.freedesktop.Notifications, and the notification's default action opens the window.
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/UpdaterRun.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

// The bus daemon itself answers NameHasOwner, so asking starts no server; a reply without "boolean
// true", or none because dbus-send failed, reads as not up yet, which lets WaitUntil poll this.
bool NotificationServerUp() {
    return Shell("dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                 "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications")
               .find("boolean true") != std::string::npos;
}

TEST(PeltoUpdaterNotificationsTest, UpdatesAreToldByTheServerAndItsActionOpensTheWindow) {
    for (const char* program : {"dunst", "dunstctl", "dbus-monitor", "dbus-send"})
        if (GuiProcess::FindProgram(program).empty())
            PELTO_SKIP_MISSING_TOOL() << program << " is not installed";
    if (!TrayDesktop::MissingProgram().empty() || !PrivateSessionBus::Available())
        PELTO_SKIP_MISSING_TOOL() << "no desktop to test on";
    // Locals end in reverse order, so the run, whose folder holds the output files, outlives the
    // bus, the desktop and the processes started below.
    UpdaterRun run;
    PrivateSessionBus bus(run.Path());
    ASSERT_TRUE(bus.Running());
    TrayDesktop desktop;
    ASSERT_TRUE(desktop.Start(run.Path() + "/desktop.txt", false))
        << ReadFile(run.Path() + "/desktop.txt");
    const std::string monitorFile = run.Path() + "/monitor.txt";
    // dbus-monitor sees just the messages that pass while it is attached, so it starts ahead of
    // the server and the program; the match rule keeps other traffic out of the file.
    GuiProcess monitor({GuiProcess::FindProgram("dbus-monitor"), "--address", bus.Address(),
                        "interface='org.freedesktop.Notifications',member='Notify'"},
                       {}, monitorFile);
    GuiProcess server({GuiProcess::FindProgram("dunst")}, {}, run.Path() + "/dunst.txt");
    ASSERT_TRUE(WaitUntil(NotificationServerUp, 30s, 100ms)) << ReadFile(run.Path() + "/dunst.txt");

    VendorServer vendor;
    vendor.UseAsVendor();
    // The end of the software's download would bring the window up by itself.
    vendor.AddFault("/pelto/UpdatePelto.exe", "stall_ms=120000");
    PeltoDriveFolder drive;
    drive.Install(otRegular);
    auto app = run.Start({"-startup", "-postinst"},
                         {{"QT_QPA_PLATFORM", "xcb"}, {"PELTO_DRIVES", drive.Path()}});
    ASSERT_TRUE(run.WaitForLog("Balloon: Updates for Pelto available") &&
                run.WaitForLog("Notification sent"))
        << run.Log() << run.Output();
    // Notify carries its hints after the text and the actions, so once this hint's key is in the
    // file those two are there as well.
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(monitorFile).find("desktop-entry") != std::string::npos; }, 30s));
    const std::string call = ReadFile(monitorFile);
    EXPECT_NE(call.find("string \"Click here to update items:"), std::string::npos) << call;
    EXPECT_NE(call.find("string \"default\""), std::string::npos) << call;
    // Urgency 1 is normal in the notification specification, between 0 for low and 2 for critical;
    // the line break and blanks follow dbus-monitor's layout.
    EXPECT_NE(call.find("string \"urgency\"\n         variant             byte 1"),
              std::string::npos)
        << call;
    EXPECT_NE(call.find("string \"desktop-entry\"\n         variant             string "
                        "\"com.halvane.PeltoUpdater\""),
              std::string::npos)
        << call;
    // Without this the wait after the action would prove nothing, as it would also pass with a
    // window open from the start.
    EXPECT_TRUE(VisibleMainWindow().empty());

    // Position 0 is the topmost notification; dunstctl invokes its default action, whose key was
    // checked above.
    Shell("dunstctl action 0");
    EXPECT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms)) << run.Log();
    EXPECT_EQ(run.LogCount("Notification clicked"), 1u) << run.Log();
}

} // namespace
} // namespace pelto::test
