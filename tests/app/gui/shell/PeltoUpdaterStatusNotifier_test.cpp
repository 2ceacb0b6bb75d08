// The windowed program on a StatusNotifierItem panel (xfce4-panel's status tray, on a session
// bus of the test's own): its icon registers with the panel's watcher, and a left click,
// which such panels send as Activate, opens the window.
#include "tests/support/MissingTool.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/UpdaterRun.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

const char* const Xfconfd = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd";

// One panel holding only the status tray, so that the panel asks nothing at its first start.
const char* const PanelConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

// The bus name of the first item registered with the watcher; empty while there is none.
std::string RegisteredItem() {
    const std::string answer =
        Shell("dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher "
              "/StatusNotifierWatcher org.freedesktop.DBus.Properties.Get "
              "string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems");
    std::smatch match;
    if (std::regex_search(answer, match, std::regex("string \"(:[0-9.]+)/StatusNotifierItem\"")))
        return match[1];
    return {};
}

TEST(PeltoUpdaterStatusNotifierTest, TheIconRegistersAndALeftClickOpensTheWindow) {
    for (const char* program : {"xfce4-panel", "dbus-send"})
        if (GuiProcess::FindProgram(program).empty())
            PELTO_SKIP_MISSING_TOOL() << program << " is not installed";
    if (!std::filesystem::exists(Xfconfd))
        PELTO_SKIP_MISSING_TOOL() << "xfconfd is not installed";
    if (!TrayDesktop::MissingProgram().empty() || !PrivateSessionBus::Available())
        PELTO_SKIP_MISSING_TOOL() << "no desktop to test on";
    UpdaterRun run;
    PrivateSessionBus bus(run.Path());
    ASSERT_TRUE(bus.Running());
    TrayDesktop desktop;
    ASSERT_TRUE(desktop.Start(run.Path() + "/desktop.txt", false))
        << ReadFile(run.Path() + "/desktop.txt");
    const std::string panelHome = run.Path() + "/panel";
    const std::string channels = panelHome + "/xfce4/xfconf/xfce-perchannel-xml";
    std::filesystem::create_directories(channels);
    std::ofstream(channels + "/xfce4-panel.xml") << PanelConfiguration;
    const std::map<std::string, std::string> panelEnvironment{{"XDG_CONFIG_HOME", panelHome}};
    GuiProcess settings({Xfconfd}, panelEnvironment, run.Path() + "/panel.txt");
    GuiProcess panel({GuiProcess::FindProgram("xfce4-panel")}, panelEnvironment,
                     run.Path() + "/panel.txt");
    ASSERT_TRUE(WaitUntil(
        [] {
            return Shell("dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                         "org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher")
                       .find("boolean true") != std::string::npos;
        },
        60s, 100ms))
        << ReadFile(run.Path() + "/panel.txt");

    VendorServer server;
    server.UseAsVendor();
    auto app = run.Start({"-startup", "-postinst"}, {{"QT_QPA_PLATFORM", "xcb"}});
    ASSERT_TRUE(WaitUntil([] { return !RegisteredItem().empty(); }, 60s, 100ms))
        << run.Log() << run.Output();
    ASSERT_TRUE(run.WaitForLog("Main window: in the tray")) << run.Log();
    EXPECT_TRUE(VisibleMainWindow().empty());

    Shell("dbus-send --session --print-reply --dest=" + RegisteredItem() +
          " /StatusNotifierItem org.kde.StatusNotifierItem.Activate int32:0 int32:0");
    EXPECT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms)) << run.Log();
    EXPECT_TRUE(app->Running());
}

} // namespace
} // namespace pelto::test
