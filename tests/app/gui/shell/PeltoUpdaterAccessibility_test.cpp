// The windowed program as a screen reader meets it: on Xvfb with a window manager and a tray
// host, a session bus of the test's own with the accessibility bus on it (at-spi-bus-launcher
// and the registry), read through AT-SPI by atspi_probe.py and worked with keys alone.
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TrayDesktop.h"
#include "tests/support/UpdaterRun.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

const char* const BusLauncher = "/usr/libexec/at-spi-bus-launcher";
const char* const Python = "/usr/bin/python3";
const char* const MainTitle = "Pelto Updater 1.6";

// One object of a window as AT-SPI gives it, with its place on the screen.
struct Accessible {
    // Text: what a text field holds.
    std::string Window, Role, Name, Description, Flags, Text;
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Showing() const { return Flags.find('S') != std::string::npos; }
    bool Focusable() const { return Flags.find('F') != std::string::npos; }
    std::string Middle() const {
        return std::to_string(X + Width / 2) + " " + std::to_string(Y + Height / 2);
    }
};

std::string Probe(const std::string& Command) {
    return Shell(std::string(Python) + " " + PELTO_TEST_DATA_DIR +
                 "/../app/gui/shell/atspi_probe.py 'Pelto Updater' " + Command);
}

std::vector<Accessible> Tree() {
    std::vector<Accessible> tree;
    std::istringstream lines(Probe("tree"));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        fields.resize(7);
        Accessible object{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
        std::sscanf(fields[6].c_str(), "%d,%d,%d,%d", &object.X, &object.Y, &object.Width,
                    &object.Height);
        tree.push_back(object);
    }
    return tree;
}

// The first object of Window with that role and name; nullopt when there is none.
std::optional<Accessible> Find(const std::string& Window, const std::string& Role,
                               const std::string& Name) {
    for (const Accessible& object : Tree())
        if (object.Window == Window && object.Role == Role && object.Name == Name)
            return object;
    return std::nullopt;
}

// The width of the main window's drawer on the screen; 0 while it cannot be read.
int DrawerWidth() {
    for (const Accessible& object : Tree())
        if (object.Window == MainTitle && object.Name == "Menu" && object.Role != "label")
            return object.Width;
    return 0;
}

std::set<std::string> Windows() {
    std::set<std::string> windows;
    for (const Accessible& object : Tree())
        windows.insert(object.Window);
    return windows;
}

// "role<TAB>name" of the focused object; empty while nothing has the focus.
std::string Focus() {
    std::string focus = Probe("focus");
    return focus.substr(0, focus.find('\n'));
}

std::string Button(const std::string& Name) {
    return "push button\t" + Name;
}

// Presses Keys and waits until the focus has moved away from where it was.
bool PressAndMove(const std::string& Keys) {
    const std::string before = Focus();
    Shell("xdotool key " + Keys);
    return WaitUntil([&] { return Focus() != before; }, 30s, 100ms);
}

bool PressUntilFocus(const std::string& Keys, const std::string& Wanted) {
    return WaitUntil([] { return !Focus().empty(); }, 30s, 100ms) &&
           (Focus() == Wanted || (PressAndMove(Keys) && Focus() == Wanted));
}

// The objects of Window that are seen or reached by the keyboard and read out as nothing.
// Containers are not controls, nor is a text box's scroll bar, which the keys never reach:
// they go without a name.
std::vector<std::string> Silent(const std::vector<Accessible>& Tree, const std::string& Window) {
    static const std::set<std::string> containers = {
        "filler", "panel", "layered pane", "viewport", "scroll pane", "scroll bar", "separator"};
    std::vector<std::string> silent;
    for (const Accessible& object : Tree)
        if (object.Window == Window && object.Name.empty() && object.Showing() &&
            (object.Focusable() || !containers.count(object.Role)))
            silent.push_back(object.Role + " (" + object.Description + ")");
    return silent;
}

// Whether a push button of that name is seen in the main window.
bool ButtonShown(const std::string& Name) {
    for (const Accessible& object : Tree())
        if (object.Window == MainTitle && object.Role == "push button" && object.Name == Name &&
            object.Showing())
            return true;
    return false;
}

// The status shown under a row's title: the label that follows the one starting with Title.
std::string RowStatus(const std::string& Title) {
    const std::vector<Accessible> tree = Tree();
    for (size_t i = 0; i + 1 < tree.size(); ++i)
        if (tree[i].Window == MainTitle && tree[i].Role == "label" &&
            tree[i].Name.rfind(Title, 0) == 0 && tree[i + 1].Role == "label")
            return tree[i + 1].Name;
    return {};
}

std::string Dump(const std::vector<Accessible>& Tree) {
    std::string text;
    for (const Accessible& object : Tree)
        text += object.Window + " | " + object.Role + " | " + object.Name + " | " + object.Flags +
                (object.Text.empty() ? "" : " | " + object.Text) + "\n";
    return text;
}

std::string Dump(const std::vector<std::string>& Lines) {
    std::string text;
    for (const std::string& line : Lines)
        text += line + "\n";
    return text;
}

class PeltoUpdaterAccessibilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = TrayDesktop::MissingProgram(); !missing.empty())
            PELTO_SKIP_MISSING_TOOL() << missing << " is not installed: no desktop to test on";
        if (!std::filesystem::exists(BusLauncher) || !PrivateSessionBus::Available())
            PELTO_SKIP_MISSING_TOOL() << "at-spi2-core or dbus-daemon is not installed";
        if (Shell(std::string(Python) + " -c 'import pyatspi; print(1)'") != "1\n")
            PELTO_SKIP_MISSING_TOOL() << "python3-pyatspi is not installed";
        FBus = std::make_unique<PrivateSessionBus>(FRun.Path());
        ASSERT_TRUE(FBus->Running());
        ASSERT_TRUE(FDesktop.Start(FRun.Path() + "/desktop.txt"))
            << ReadFile(FRun.Path() + "/desktop.txt");
        // The accessibility bus's socket goes into a runtime folder of the test's own.
        const std::string runtime = FRun.Path() + "/a11y";
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        FLauncher = std::make_unique<GuiProcess>(
            std::vector<std::string>{BusLauncher, "--launch-immediately"},
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime}},
            FRun.Path() + "/a11y.txt");
        ASSERT_TRUE(WaitUntil(
            [] {
                return Shell("dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                             "org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus")
                           .find("boolean true") != std::string::npos;
            },
            60s, 100ms))
            << ReadFile(FRun.Path() + "/a11y.txt");
        FServer.UseAsVendor();
    }

    void TearDown() override { FApp.reset(); }

    void Start(const std::string& Drives) {
        Launch({"-postinst"}, {{"PELTO_DRIVES", Drives}});
        WaitForWindow();
    }

    // Starts the program with Arguments, read by AT-SPI; Environment adds to the test's.
    void Launch(const std::vector<std::string>& Arguments,
                std::map<std::string, std::string> Environment) {
        Environment.insert({{"QT_QPA_PLATFORM", "xcb"}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
        FInTray = FRun.LogCount(InTray) + 1;
        FApp = FRun.Start(Arguments, Environment);
    }

    // Waits for the main window, shown and on the accessibility bus, and makes it active.
    void WaitForWindow() {
        ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 60s, 100ms))
            << FRun.Output();
        ASSERT_TRUE(WaitUntil([] { return Windows().count(MainTitle) > 0; }, 60s, 100ms))
            << FRun.Output();
        Shell("xdotool windowactivate --sync " + VisibleMainWindow());
    }

    // The window waiting in the tray shown by a second start.
    void ShowFromTray() {
        ASSERT_TRUE(FRun.WaitForLog(InTray, FInTray)) << FRun.Log();
        auto second = FRun.Start({}, {{"QT_QPA_PLATFORM", "xcb"}});
        ASSERT_TRUE(EndsWithZero(*second, 30s)) << FRun.Output();
        WaitForWindow();
    }

    // The language the user chose in Settings; empty: the system's.
    void ChooseLanguage(const std::string& Code) {
        std::filesystem::create_directories(
            std::filesystem::path(FRun.SettingsFile()).parent_path());
        std::ofstream(FRun.SettingsFile())
            << "<PUSETTINGS><AppLanguage>" << Code << "</AppLanguage></PUSETTINGS>\n";
    }

    // Tab from the focus, at most a round of the window's controls, until Wanted has it.
    static bool TabTo(const std::string& Wanted) {
        for (int step = 0; step < 16 && Focus() != Wanted; ++step)
            if (!PressAndMove("Tab"))
                return false;
        return Focus() == Wanted;
    }

    // Space on the focused button opens a window of the program's; every control it shows is
    // read out by name, and Escape closes it again. The window's title, empty when none opened.
    std::string ReadOutTheWindowItOpens() {
        Shell("xdotool key space");
        std::string opened;
        const bool open = WaitUntil(
            [&] {
                for (const std::string& window : Windows())
                    if (window != MainTitle)
                        opened = window;
                return !opened.empty();
            },
            30s, 100ms);
        if (!open)
            return {};
        // Its controls are all there once one of them has the focus.
        std::vector<Accessible> tree;
        FOpenedFocus.clear();
        EXPECT_TRUE(WaitUntil(
            [&] {
                tree = Tree();
                for (const Accessible& object : tree)
                    if (object.Window == opened && object.Flags.find('*') != std::string::npos)
                        FOpenedFocus = object.Role + "\t" + object.Name;
                return !FOpenedFocus.empty();
            },
            30s, 100ms))
            << Dump(tree);
        EXPECT_EQ(Silent(tree, opened), std::vector<std::string>{}) << Dump(tree);
        Shell("xdotool key Escape");
        EXPECT_TRUE(WaitUntil([&] { return Windows().count(opened) == 0; }, 30s, 100ms))
            << opened << " stays open";
        return opened;
    }

    UpdaterRun FRun;
    std::unique_ptr<PrivateSessionBus> FBus;
    TrayDesktop FDesktop;
    std::unique_ptr<GuiProcess> FLauncher;
    VendorServer FServer;
    std::unique_ptr<GuiProcess> FApp;
    // What had the focus when the last window opened.
    std::string FOpenedFocus;
    // How many times the log says the window went to the tray once the last start has.
    size_t FInTray = 0;
    static constexpr char InTray[] = "Main window: in the tray";
};

// The software row updated with the keyboard alone, every window the drawer opens read out,
// and the window back from the tray where it was left.
TEST_F(PeltoUpdaterAccessibilityTest, TheSoftwareIsUpdatedWithKeysAndEveryControlIsNamed) {
    PeltoDriveFolder drive;
    drive.Install(otRegular);
    Start(drive.Path());
    ASSERT_TRUE(
        WaitUntil([] { return RowStatus("Software version") == "Ready to update"; }, 120s, 100ms))
        << Dump(Tree()) << FRun.Log();
    const std::vector<Accessible> before = Tree();
    EXPECT_EQ(Silent(before, MainTitle), std::vector<std::string>{}) << Dump(before);

    // Tab goes round the window's controls, each read out by its name, and reaches the button.
    ASSERT_TRUE(WaitUntil([] { return !Focus().empty(); }, 30s, 100ms)) << Dump(Tree());
    std::vector<std::string> chain{Focus()};
    do {
        ASSERT_TRUE(PressAndMove("Tab")) << Dump(chain);
        chain.push_back(Focus());
    } while (chain.back() != chain.front() && chain.size() < 16);
    EXPECT_EQ(chain.back(), chain.front()) << Dump(chain);
    for (const std::string& stop : chain)
        EXPECT_LT(stop.find('\t') + 1, stop.size()) << "read out without a name: " << stop;
    EXPECT_NE(std::find(chain.begin(), chain.end(), Button("Update Pelto")), chain.end())
        << Dump(chain);
    for (int step = 0; step < 12 && Focus() != Button("Update Pelto"); ++step)
        ASSERT_TRUE(PressAndMove("Tab")) << Dump(chain);
    ASSERT_EQ(Focus(), Button("Update Pelto"));

    Shell("xdotool key space");
    EXPECT_TRUE(WaitUntil(
        [] { return RowStatus("Software version") == "Updated - please reboot your Pelto"; }, 120s,
        100ms))
        << Dump(Tree()) << FRun.Log();
    EXPECT_EQ(ReadFile(drive.Path() + "/UpdatePelto.exe"),
              ReadFile(VendorServer::DemoContentFolder() + "/pelto/UpdatePelto.exe"));
    const std::vector<Accessible> after = Tree();
    EXPECT_EQ(Silent(after, MainTitle), std::vector<std::string>{}) << Dump(after);

    // F10 opens the drawer on its first button; each of the first three opens a window.
    std::set<std::string> opened;
    for (int button = 0; button < 3; ++button) {
        // A drawer left open by the last window is closed first.
        if (const std::string focus = Focus();
            focus == Button("Settings") || focus == Button("Help") || focus == Button("About")) {
            ASSERT_TRUE(PressAndMove("F10"));
        }
        ASSERT_TRUE(PressUntilFocus("F10", Button("Settings"))) << Focus();
        for (int tab = 0; tab < button; ++tab)
            ASSERT_TRUE(PressAndMove("Tab"));
        opened.insert(ReadOutTheWindowItOpens());
    }
    EXPECT_EQ(opened.size(), 3u) << Dump(std::vector<std::string>(opened.begin(), opened.end()));
    EXPECT_EQ(opened.count(""), 0u);

    // Back from the tray at the place it was left.
    const std::string window = VisibleMainWindow();
    Shell("xdotool windowmove --sync " + window + " 141 83");
    const std::string placed = Shell("xdotool getwindowgeometry " + window);
    Shell("xdotool windowactivate --sync " + window + " key alt+F4");
    ASSERT_TRUE(FRun.WaitForLog("Main window: in the tray")) << FRun.Log();
    ASSERT_TRUE(WaitUntil([] { return VisibleMainWindow().empty(); }, 30s, 100ms));
    auto second = FRun.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_TRUE(EndsWithZero(*second, 30s));
    ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms));
    // The window manager may show it elsewhere first, until the window's wish reaches it.
    EXPECT_TRUE(WaitUntil(
        [&] { return Shell("xdotool getwindowgeometry " + VisibleMainWindow()) == placed; }, 30s,
        100ms))
        << Shell("xdotool getwindowgeometry " + VisibleMainWindow()) << placed;
    // And with the keyboard's focus on a control again.
    EXPECT_TRUE(WaitUntil([] { return !Focus().empty(); }, 30s, 100ms)) << Dump(Tree());
}

// Back from the tray by a double click on the icon, the window is the active one and takes
// the keys: F10 opens the drawer.
TEST_F(PeltoUpdaterAccessibilityTest, ADoubleClickOnTheIconBringsBackAWindowThatTakesTheKeys) {
    PeltoDriveFolder drive;
    Start(drive.Path());
    Shell("xdotool windowactivate --sync " + VisibleMainWindow() + " key alt+F4");
    ASSERT_TRUE(WaitUntil(IconInTray, 30s, 100ms)) << FRun.Log();
    ASSERT_TRUE(WaitUntil([] { return VisibleMainWindow().empty(); }, 30s, 100ms));

    ASSERT_TRUE(ClickTrayIcon(2));
    ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms)) << FRun.Log();
    EXPECT_TRUE(WaitUntil([] { return ActiveWindow() == VisibleMainWindow(); }, 30s, 100ms))
        << ActiveWindow() << " is active, not " << VisibleMainWindow();
    EXPECT_TRUE(PressUntilFocus("F10", Button("Settings"))) << Focus();
}

// A dialog opened from the drawer by the pointer and closed with the mouse elsewhere: the
// drawer closes behind it, and so it does when the window comes back from the tray with the
// pointer elsewhere. Before, it stayed open over the picture until the pointer passed again.
TEST_F(PeltoUpdaterAccessibilityTest, TheDrawerClosesAfterItsDialogs) {
    PeltoDriveFolder drive;
    Start(drive.Path());
    const std::string window = VisibleMainWindow();
    Shell("xdotool windowmove --sync " + window + " 0 0");
    auto openDrawer = [&] {
        Shell("xdotool mousemove --window " + window + " 5 240");
        return WaitUntil([] { return DrawerWidth() == 145; }, 30s, 100ms);
    };
    // What closes each dialog: Cancel, or a click on the About dialog's version line.
    const struct {
        const char* Button;
        const char* Role;
        const char* Closer;
    } dialogs[] = {{"Settings", "push button", "Cancel"},
                   {"Help", "push button", "Cancel"},
                   {"About", "label", "Version 1.6 (2014.12.5)"}};
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.Button);
        ASSERT_TRUE(openDrawer()) << DrawerWidth() << "\n" << Dump(Tree());
        const std::optional<Accessible> button = Find(MainTitle, "push button", dialog.Button);
        ASSERT_TRUE(button) << Dump(Tree());
        Shell("xdotool mousemove " + button->Middle() + " click 1");
        std::string opened;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const std::string& title : Windows())
                    if (title != MainTitle)
                        opened = title;
                return !opened.empty();
            },
            30s, 100ms));
        std::optional<Accessible> closer;
        ASSERT_TRUE(WaitUntil(
            [&] { return (closer = Find(opened, dialog.Role, dialog.Closer)).has_value(); }, 30s,
            100ms))
            << Dump(Tree());
        // Clicked where the drawer is not, as a user closes a dialog.
        ASSERT_GT(closer->X, 145 + 20);
        Shell("xdotool mousemove " + closer->Middle() + " click 1");
        ASSERT_TRUE(WaitUntil([&] { return Windows().count(opened) == 0; }, 30s, 100ms));
        EXPECT_TRUE(WaitUntil([] { return DrawerWidth() == 15; }, 30s, 100ms)) << DrawerWidth();
    }

    // To the tray with the pointer over the open drawer, back with the pointer elsewhere.
    ASSERT_TRUE(openDrawer());
    Shell("xdotool key alt+F4");
    ASSERT_TRUE(FRun.WaitForLog("Main window: in the tray")) << FRun.Log();
    ASSERT_TRUE(WaitUntil([] { return VisibleMainWindow().empty(); }, 30s, 100ms));
    Shell("xdotool mousemove 1000 690");
    auto second = FRun.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_TRUE(EndsWithZero(*second, 30s));
    ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 30s, 100ms));
    EXPECT_TRUE(WaitUntil([] { return DrawerWidth() == 15; }, 30s, 100ms)) << DrawerWidth();
}

// Without a device the window offers the repair wizard first, and the wizard reads out with
// the drive it offers to repair.
TEST_F(PeltoUpdaterAccessibilityTest, TheRepairWizardIsReachedAndNamed) {
    PeltoDriveFolder drive;
    Start(drive.Path());
    ASSERT_TRUE(WaitUntil([] { return Focus() == Button("Repair Pelto"); }, 60s, 100ms))
        << Focus() << "\n"
        << Dump(Tree());
    const std::vector<Accessible> tree = Tree();
    EXPECT_EQ(Silent(tree, MainTitle), std::vector<std::string>{}) << Dump(tree);
    EXPECT_NE(ReadOutTheWindowItOpens(), "");
    // It opens on its first field, the drive to repair.
    EXPECT_EQ(FOpenedFocus.substr(0, FOpenedFocus.find('\t')), "combo box") << FOpenedFocus;
}

// A check that could not be made says so, in the user's language, and offers nothing to
// click: never "Up to date". The vendor's servers out of reach, or one catalogue refused
// (the FlarmNet file comes with the airspace row's button, so its check counts there too).
TEST_F(PeltoUpdaterAccessibilityTest, RowsWhoseCheckCouldNotBeMadeSaySo) {
    struct Case {
        const char* Name;
        const char* Language;
        const char* FaultPath; // empty: nothing answers at the vendor's address
        const char* AirspaceTitle;
        const char* Unchecked;
        const char* AirspaceButton;
    };
    const Case cases[] = {
        {"out of reach", "de", "", "Luftraum", "Prüfung auf Updates nicht möglich",
         "Luftraum aktualisieren"},
        {"airspace catalogue refused", "", "/airspace/airspaces.txt", "Airspace",
         "Could not check for updates", "Update Airspace"},
        {"FlarmNet page missing", "", "/files/lxfile.php", "Airspace",
         "Could not check for updates", "Update Airspace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FApp.reset();
        FServer.Clear();
        std::map<std::string, std::string> environment;
        if (*c.FaultPath)
            FServer.AddFault(c.FaultPath, "status=404");
        else
            environment["PELTO_VENDOR_URL"] = "http://127.0.0.1:1";
        ChooseLanguage(c.Language);
        PeltoDriveFolder drive;
        drive.Install(otRegular);
        // Every current airspace on the device already, and no older edition beside one (an
        // update that still has to delete it): FlarmNet's is the only check of the row left.
        const std::string airspaces = drive.Path() + "/Airfields and Airspace/Soarix Cloud/";
        std::filesystem::create_directories(airspaces);
        for (const char* name :
             {"Alps_2024-06-01.cub", "Germany_2024-06-01.cub", "Finland_2024-04-20.cub"})
            std::ofstream(airspaces + name);
        environment["PELTO_DRIVES"] = drive.Path();
        Launch({"-postinst"}, environment);
        WaitForWindow();
        ASSERT_TRUE(
            WaitUntil([&] { return RowStatus(c.AirspaceTitle) == c.Unchecked; }, 60s, 100ms))
            << Dump(Tree()) << FRun.Log();
        EXPECT_FALSE(ButtonShown(c.AirspaceButton)) << Dump(Tree());
        // The software row says it in its own words, as it always did.
        if (!*c.FaultPath) {
            EXPECT_EQ(RowStatus("Softwareversion"),
                      "Versionsinformationen konnten nicht geladen werden")
                << Dump(Tree());
        }
    }
}

// A newer program that cannot be installed from here, with the default "Automatically
// update": no PackageKit on the system bus, or no vendor's repository. Waiting in the tray,
// the program announces it by the balloon; "Update ready" then shows, in the user's
// language, the version and the command that installs it as text to select. Nothing is
// fetched for it and the program goes on.
TEST_F(PeltoUpdaterAccessibilityTest, ANewerProgramItCannotInstallIsAnnouncedWithItsCommand) {
    for (const char* program : {"dunst", "dbus-monitor"})
        ASSERT_FALSE(GuiProcess::FindProgram(program).empty()) << program << " is not installed";
    const std::string monitorFile = FRun.Path() + "/monitor.txt";
    GuiProcess monitor({GuiProcess::FindProgram("dbus-monitor"), "--address", FBus->Address(),
                        "interface='org.freedesktop.Notifications',member='Notify'"},
                       {}, monitorFile);
    GuiProcess notifications({GuiProcess::FindProgram("dunst")}, {}, FRun.Path() + "/dunst.txt");
    FServer.OfferProgramVersion("2.4");
    const std::string command = "sudo apt update && sudo apt install pelto-updater";

    struct Case {
        const char* Language;
        bool Repository;
        const char* Balloon;
        const char* Settings;
        const char* UpdateReady;
        const char* Title;
        const char* Available;
        const char* How;
    };
    const Case cases[] = {
        {"", true, "New Pelto Updater available", "Settings", "Update ready",
         "New Pelto Updater available", "Pelto Updater 2.4 is available.",
         "To install it, run this command in a terminal:"},
        {"de", false, "Neuer Pelto Updater verfügbar", "Einstellungen", "Update bereit",
         "Neuer Pelto Updater verfügbar", "Pelto Updater 2.4 ist verfügbar.",
         "Zur Installation diesen Befehl in einem Terminal ausführen:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Language);
        FApp.reset();
        ChooseLanguage(c.Language);
        const std::string sources = FRun.Path() + "/pelto-updater.sources";
        std::filesystem::remove(sources);
        if (c.Repository)
            std::ofstream(sources) << "Types: deb\n";
        Launch({"-startup"},
               {{"PELTO_APT_SOURCES", sources},
                {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + FRun.Path() + "/no-system-bus"}});
        ASSERT_TRUE(WaitUntil(
            [&] {
                return ReadFile(monitorFile).find(std::string("string \"") + c.Balloon + "\"") !=
                       std::string::npos;
            },
            60s, 100ms))
            << ReadFile(monitorFile) << FRun.Log();

        ShowFromTray();
        ASSERT_TRUE(PressUntilFocus("F10", Button(c.Settings))) << Focus() << Dump(Tree());
        ASSERT_TRUE(TabTo(Button(c.UpdateReady))) << Focus();
        Shell("xdotool key space");
        std::vector<Accessible> tree;
        const auto seen = [&](const std::string& Role, const std::string& Name,
                              const std::string& Text, const std::string& Flags) {
            for (const Accessible& object : tree)
                if (object.Window == c.Title && object.Role == Role && object.Name == Name &&
                    object.Text == Text && object.Flags == Flags)
                    return true;
            return false;
        };
        // The command is a field of its own, named by the words above it, with the keyboard
        // on it and all of it selected, for Ctrl+C.
        EXPECT_TRUE(WaitUntil(
            [&] {
                tree = Tree();
                return seen("label", c.Available, "", "S") && seen("label", c.How, "", "S") &&
                       seen("text", c.How, command, "SF*T");
            },
            30s, 100ms))
            << Dump(tree);
        EXPECT_EQ(Silent(tree, c.Title), std::vector<std::string>{}) << Dump(tree);
        Shell("xdotool key Escape");
        EXPECT_TRUE(WaitUntil([&] { return Windows().count(c.Title) == 0; }, 30s, 100ms));
        EXPECT_TRUE(FApp->Running());
    }
    for (const std::string& request : FServer.Requests())
        EXPECT_EQ(request.find("/PeltoUpdater/"), std::string::npos) << request;
}

// The log is in English whatever the user chose: with German, the balloon's and the
// updates' lines name the updates as the log always does.
TEST_F(PeltoUpdaterAccessibilityTest, TheLogIsInEnglishWhateverTheLanguage) {
    ChooseLanguage("de");
    PeltoDriveFolder drive;
    drive.Install(otRegular);
    Launch({"-startup", "-postinst"}, {{"PELTO_DRIVES", drive.Path()}});
    ASSERT_TRUE(FRun.WaitForLog("Main window: device shown")) << FRun.Log();
    ShowFromTray();
    ASSERT_TRUE(WaitUntil([] { return !Focus().empty(); }, 30s, 100ms)) << Dump(Tree());
    ASSERT_TRUE(TabTo(Button("Luftraum aktualisieren"))) << Focus() << Dump(Tree());
    Shell("xdotool key space");
    ASSERT_TRUE(FRun.WaitForLog(" started for Pelto")) << FRun.Log();
    const std::string log = FRun.Log();
    EXPECT_NE(log.find("Update of airspace started for Pelto"), std::string::npos) << log;
    EXPECT_NE(log.find("Balloon: Updates for Pelto available: Pelto ("), std::string::npos) << log;
    EXPECT_NE(log.find("Update airspace found for Pelto ("), std::string::npos) << log;
    EXPECT_NE(log.find("Update version found for Pelto ("), std::string::npos) << log;
    for (const char* german : {"Luftraum", "Karten", "Updates für", "Unbekannt"})
        EXPECT_EQ(log.find(german), std::string::npos) << german << "\n" << log;
}

} // namespace
} // namespace pelto::test
