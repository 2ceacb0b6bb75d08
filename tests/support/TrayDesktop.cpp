/*
 * Brings up an X server, a window manager and a tray host as child processes, and inspects the
 * desktop by parsing what X command-line tools print. The server comes first, because DISPLAY can
 * be set only once its display number is known, and the later programs need that variable. The
 * free functions also find the desktop through DISPLAY, not through a TrayDesktop object.
 * Readiness is polled from the window tree or a root window property until a time limit.
 */
#include "tests/support/TrayDesktop.h"

#include "tests/support/WaitUntil.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

// The end of the program's WM_CLASS, as xwininfo shows it: its first half is the name it was
// started under ("PeltoUpdater", or "pelto-updater" when installed), its second the
// application's name.
const char* const ProgramClass = "\"Pelto Updater\")";

const char* const DesktopPrograms[] = {"Xvfb", "openbox", "tint2", "xdotool", "xwininfo"};

std::unique_ptr<GuiProcess> StartProgram(const std::vector<std::string>& Command,
                                         const std::string& OutputFile) {
    return std::make_unique<GuiProcess>(Command, std::map<std::string, std::string>{}, OutputFile);
}

// The first line written to Fd within Limit, without its end; empty when none came.
std::string ReadLine(int Fd, std::chrono::milliseconds Limit) {
    // One deadline covers the whole line, so bytes that trickle in do not prolong the wait.
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    std::string line;
    char c = 0;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{Fd, POLLIN, 0};
        // The check for a used-up limit comes first because poll takes a negative timeout as
        // waiting without end.
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return {};
        // End of file, as when the server exits without naming a display; a partial line is
        // dropped.
        if (::read(Fd, &c, 1) != 1)
            return {};
        if (c == '\n')
            return line;
        line += c;
    }
}

} // namespace

TrayDesktop::~TrayDesktop() {
    // Clients end before the X server they are connected to.
    FTrayHost.reset();
    FWindowManager.reset();
    FXvfb.reset();
    ::unsetenv("DISPLAY");
}

std::string TrayDesktop::MissingProgram() {
    for (const char* program : DesktopPrograms)
        if (GuiProcess::FindProgram(program).empty())
            return program;
    return {};
}

std::unique_ptr<GuiProcess> StartXServer(const std::string& OutputFile, std::string& Display) {
    // Xvfb picks a free display itself and names it once it accepts clients: a number of
    // our own choosing may still be held by a server of another test, or of an earlier one
    // that is going away.
    int ready[2];
    // Both ends close on exec, then the flag is taken off the write end alone: the server inherits
    // just the descriptor whose number -displayfd gives it.
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return nullptr;
    ::fcntl(ready[1], F_SETFD, 0);
    auto server =
        StartProgram({GuiProcess::FindProgram("Xvfb"), "-displayfd", std::to_string(ready[1]),
                      "-screen", "0", "1024x700x24", "-nolisten", "tcp"},
                     OutputFile);
    ::close(ready[1]);
    // The write end had to be closed here first: while this process held a copy, a server that
    // exited early would cause no end of file, and the read would last the full 30 seconds.
    const std::string number = ReadLine(ready[0], 30s);
    ::close(ready[0]);
    if (number.empty())
        return nullptr;
    // The server writes only the number: "99" becomes ":99".
    Display = ":" + number;
    return server;
}

bool TrayDesktop::Start(const std::string& OutputFile, bool WithTray) {
    FOutputFile = OutputFile;
    std::string display;
    FXvfb = StartXServer(OutputFile, display);
    if (!FXvfb)
        return false;
    ::setenv("DISPLAY", display.c_str(), 1);
    FWindowManager = StartProgram({GuiProcess::FindProgram("openbox")}, OutputFile);
    // With no tray window to wait for, the window manager is the sign of readiness: it sets this
    // root property once it manages the display.
    if (!WithTray)
        return WaitUntil(
            [] {
                return Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                       std::string::npos;
            },
            30s, 100ms);
    return StartTrayHost();
}

namespace {
bool TrayHostShown() {
    return Shell("xwininfo -root -tree").find("\"tint2\"") != std::string::npos;
}
} // namespace

bool TrayDesktop::StartTrayHost() {
    // A host still held is destroyed only after the new one has started, so StopTrayHost comes
    // first when the two must not overlap.
    FTrayHost = StartProgram({GuiProcess::FindProgram("tint2")}, FOutputFile);
    return WaitUntil(TrayHostShown, 30s, 100ms);
}

bool TrayDesktop::StopTrayHost() {
    FTrayHost.reset();
    // The window can outlast the call that ends the process, until the X server has dropped the
    // client.
    return WaitUntil([] { return !TrayHostShown(); }, 30s, 100ms);
}

// The exit status is discarded. A command that fails without output gives an empty string, which
// the callers here treat as "not found".
std::string Shell(const std::string& Command) {
    std::string output;
    if (FILE* pipe = ::popen((Command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, read);
        ::pclose(pipe);
    }
    return output;
}

std::string TrayIconWindow() {
    std::istringstream tree(Shell("xwininfo -root -tree"));
    std::string line;
    size_t trayIndent = std::string::npos;
    while (std::getline(tree, line)) {
        // xwininfo indents children deeper than their parent. With tint2's line at 8, a program
        // line at 11 lies inside it, while the next line at 8 or less ends the subtree. A blank
        // line gives npos, which is larger than any indent and so ends nothing.
        const size_t indent = line.find_first_not_of(' ');
        if (trayIndent != std::string::npos && indent <= trayIndent)
            trayIndent = std::string::npos;
        if (line.find("(\"tint2\"") != std::string::npos)
            trayIndent = indent;
        else if (trayIndent != std::string::npos && line.find(ProgramClass) != std::string::npos)
            return line.substr(indent, line.find(' ', indent) - indent);
    }
    return {};
}

bool ClickTrayIcon(int Clicks) {
    const std::string icon = TrayIconWindow();
    if (icon.empty())
        return false;
    // Inside the icon, not on its edge.
    Shell("xdotool mousemove --window " + icon + " 4 4 click --repeat " + std::to_string(Clicks) +
          " --delay 100 1");
    // True says that an icon was found, not that the program reacted to the click.
    return true;
}

// xdotool prints ids in decimal and xwininfo in hexadecimal, so this text compares with
// VisibleMainWindow but not with TrayIconWindow.
std::string ActiveWindow() {
    std::string id = Shell("xdotool getactivewindow");
    return id.substr(0, id.find('\n'));
}

std::string VisibleMainWindow() {
    // The anchors keep out windows whose title merely contains this text. Of several matches the
    // first line is taken.
    std::string id = Shell("xdotool search --onlyvisible --name '^Pelto Updater 1.6$'");
    return id.substr(0, id.find('\n'));
}

} // namespace pelto::test
