/*
 * Runs xfce4-panel as a tray host for a test, with its settings daemon and, if wanted, an X server
 * of its own. Start() writes the panel's configuration, starts the processes in the order in which
 * they need each other and waits for the watcher's name on the bus; Stop() ends the panel alone.
 * The free functions question the bus through dbus-send, so they see the session bus named in the
 * test's own environment.
 */
#include "tests/support/StatusNotifierPanel.h"

#include "tests/support/TempDataFolder.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/WaitUntil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

// The settings daemon lives in the folder of the machine's multiarch triplet.
std::string Xfconfd() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
        const std::filesystem::path daemon = entry.path() / "xfce4/xfconf/xfconfd";
        if (std::filesystem::exists(daemon, error))
            return daemon.string();
    }
    // This text names no real folder, so MissingProgram() returns it and a skip message shows
    // where the daemon was sought.
    return "/usr/lib/<triplet>/xfce4/xfconf/xfconfd";
}
const char* const Watcher = "org.kde.StatusNotifierWatcher";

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

} // namespace

StatusNotifierPanel::~StatusNotifierPanel() {
    // The panel goes first, while the daemon and the display it uses are still there.
    FPanel.reset();
    FSettings.reset();
    FXServer.reset();
}

std::string StatusNotifierPanel::MissingProgram() {
    for (const char* program : {"xfce4-panel", "dbus-send", "Xvfb"})
        if (GuiProcess::FindProgram(program).empty())
            return program;
    if (const std::string daemon = Xfconfd(); !std::filesystem::exists(daemon))
        return daemon;
    return {};
}

bool StatusNotifierPanel::Start(const std::string& Folder, bool OwnDisplay) {
    FOutputFile = Folder + "/panel.txt";
    const std::string home = Folder + "/panel";
    const std::string channels = home + "/xfce4/xfconf/xfce-perchannel-xml";
    // The file has to be on disk before the settings daemon starts, which reads a channel from the
    // file of that name below XDG_CONFIG_HOME.
    std::filesystem::create_directories(channels);
    std::ofstream(channels + "/xfce4-panel.xml") << PanelConfiguration;
    // Nothing of the panel's reaches the machine's own home.
    std::map<std::string, std::string> environment{{"HOME", home},
                                                   {"XDG_CONFIG_HOME", home},
                                                   {"XDG_CACHE_HOME", home + "/cache"},
                                                   {"XDG_DATA_HOME", home + "/data"},
                                                   {"XDG_STATE_HOME", home + "/state"}};
    if (OwnDisplay) {
        std::string display;
        FXServer = StartXServer(FOutputFile, display);
        if (!FXServer)
            return false;
        environment["DISPLAY"] = display;
    }
    // Stop() leaves the daemon running, so a later Start() keeps it instead of running a second
    // one on the same bus.
    if (!FSettings)
        FSettings = std::make_unique<GuiProcess>(std::vector<std::string>{Xfconfd()}, environment,
                                                 FOutputFile);
    FPanel = std::make_unique<GuiProcess>(
        std::vector<std::string>{GuiProcess::FindProgram("xfce4-panel")}, environment, FOutputFile);
    // A running process does not mean that the tray is ready; the owned name does. A watcher
    // already on the bus from elsewhere would end this wait at once.
    return WaitUntil([] { return BusNameOwned(Watcher); }, 60s, 100ms);
}

bool StatusNotifierPanel::Stop() {
    FPanel.reset();
    return WaitUntil([] { return !BusNameOwned(Watcher); }, 30s, 100ms);
}

std::string StatusNotifierPanel::Output() const {
    return ReadFile(FOutputFile);
}

// A call that fails prints no "boolean true" and so counts as not owned.
bool BusNameOwned(const std::string& Name) {
    return Shell("dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                 "org.freedesktop.DBus.NameHasOwner string:" +
                 Name)
               .find("boolean true") != std::string::npos;
}

std::string RegisteredItem() {
    const std::string answer =
        Shell("dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher "
              "/StatusNotifierWatcher org.freedesktop.DBus.Properties.Get "
              "string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems");
    std::smatch match;
    // ":1.42/StatusNotifierItem" gives ":1.42". An item registered under a well-known name or
    // another object path is passed over.
    if (std::regex_search(answer, match, std::regex("string \"(:[0-9.]+)/StatusNotifierItem\"")))
        return match[1];
    return {};
}

} // namespace pelto::test
