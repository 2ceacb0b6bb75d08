#include "tests/support/TrayDesktop.h"

#include "tests/support/WaitUntil.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

} // namespace

TrayDesktop::~TrayDesktop() {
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

bool TrayDesktop::Start(const std::string& OutputFile, bool WithTray) {
    FOutputFile = OutputFile;
    // A display number of this process's own, so that tests running side by side do not meet.
    const std::string display = ":" + std::to_string(200 + ::getpid() % 500);
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    std::filesystem::remove(socket);
    ::setenv("DISPLAY", display.c_str(), 1);
    FXvfb = StartProgram({GuiProcess::FindProgram("Xvfb"), display, "-screen", "0", "1024x700x24",
                          "-nolisten", "tcp"},
                         OutputFile);
    if (!WaitUntil([&] { return std::filesystem::exists(socket); }, 30s))
        return false;
    FWindowManager = StartProgram({GuiProcess::FindProgram("openbox")}, OutputFile);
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
    FTrayHost = StartProgram({GuiProcess::FindProgram("tint2")}, FOutputFile);
    return WaitUntil(TrayHostShown, 30s, 100ms);
}

bool TrayDesktop::StopTrayHost() {
    FTrayHost.reset();
    return WaitUntil([] { return !TrayHostShown(); }, 30s, 100ms);
}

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

bool IconInTray() {
    std::istringstream tree(Shell("xwininfo -root -tree"));
    std::string line;
    size_t trayIndent = std::string::npos;
    while (std::getline(tree, line)) {
        const size_t indent = line.find_first_not_of(' ');
        if (trayIndent != std::string::npos && indent <= trayIndent)
            trayIndent = std::string::npos;
        if (line.find("(\"tint2\"") != std::string::npos)
            trayIndent = indent;
        else if (trayIndent != std::string::npos && line.find(ProgramClass) != std::string::npos)
            return true;
    }
    return false;
}

std::string VisibleMainWindow() {
    std::string id = Shell("xdotool search --onlyvisible --name '^Pelto Updater 1.6$'");
    return id.substr(0, id.find('\n'));
}

} // namespace pelto::test
