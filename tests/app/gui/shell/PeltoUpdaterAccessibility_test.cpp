// The windowed program as a screen reader meets it: on Xvfb with a window manager and a tray
// host, a session bus of the test's own with the accessibility bus on it (at-spi-bus-launcher
// and the registry), read through AT-SPI by atspi_probe.py and worked with keys alone.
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
    std::string Window, Role, Name, Description, Flags;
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
        fields.resize(6);
        Accessible object{fields[0], fields[1], fields[2], fields[3], fields[4]};
        std::sscanf(fields[5].c_str(), "%d,%d,%d,%d", &object.X, &object.Y, &object.Width,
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
        text +=
            object.Window + " | " + object.Role + " | " + object.Name + " | " + object.Flags + "\n";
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
            GTEST_SKIP() << missing << " is not installed: no desktop to test on";
        if (!std::filesystem::exists(BusLauncher) || !PrivateSessionBus::Available())
            GTEST_SKIP() << "at-spi2-core or dbus-daemon is not installed";
        if (Shell(std::string(Python) + " -c 'import pyatspi; print(1)'") != "1\n")
            GTEST_SKIP() << "python3-pyatspi is not installed";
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
        FApp = FRun.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "xcb"},
                                          {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                                          {"PELTO_DRIVES", Drives}});
        ASSERT_TRUE(WaitUntil([] { return !VisibleMainWindow().empty(); }, 60s, 100ms))
            << FRun.Output();
        ASSERT_TRUE(WaitUntil([] { return Windows().count(MainTitle) > 0; }, 60s, 100ms))
            << FRun.Output();
        Shell("xdotool windowactivate --sync " + VisibleMainWindow());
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

} // namespace
} // namespace pelto::test
