/*
 * Writes a bus configuration, starts dbus-daemon with it and publishes the address the daemon
 * prints. The constructor gives up quietly at the first step that fails, leaving FAddress empty,
 * which is what Running() reports. The destructor withdraws the address before it ends the daemon.
 */
#include "tests/support/SessionBus.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/GuiProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace pelto::test {

using namespace std::chrono_literals;

bool PrivateSessionBus::Available() {
    return !GuiProcess::FindProgram("dbus-daemon").empty();
}

PrivateSessionBus::PrivateSessionBus(const std::string& Folder) {
    const std::string daemon = GuiProcess::FindProgram("dbus-daemon");
    if (daemon.empty())
        return;
    const std::string file = Folder + "/session-bus.conf";
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out)
        return;
    std::fprintf(out,
                 "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                 "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:dir=%s</listen>"
                 "<auth>EXTERNAL</auth><policy context=\"default\">"
                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                 "<allow own=\"*\"/></policy></busconfig>\n",
                 Folder.c_str());
    // Closing flushes the text to disk, which must happen before the daemon reads it.
    std::fclose(out);
    // With --nofork the daemon stays the process that was started, so FPid can be signalled and
    // waited for. Its first printed line is the address.
    const StartedServer server =
        StartServer({daemon, "--config-file=" + file, "--nofork", "--print-address"}, 1, 20s);
    // Stored before the address is checked, so that the destructor also ends a daemon that printed
    // none.
    FPid = server.Pid;
    if (server.Lines.empty() || server.Lines[0].empty())
        return;
    FAddress = server.Lines[0];
    ::setenv("DBUS_SESSION_BUS_ADDRESS", FAddress.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The guard matters: kill with a pid of -1 would signal every process the user may signal.
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
}

} // namespace pelto::test
