/*
 * Keeps a Python file system script running as a child process for as long as its mount is needed.
 * FPid is positive from a successful start until Unmount, which detaches the folder and reaps the
 * script.
 */
#include "tests/support/FuseMount.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/RunTool.h"
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelto::test {

using namespace std::chrono_literals;

FuseMount::FuseMount(const std::string& Script, const std::string& MountPoint,
                     const std::vector<std::string>& Arguments)
    : FMountPoint(MountPoint) {
    std::vector<std::string> command = {"/usr/bin/python3",
                                        std::string(PELTO_TEST_DATA_DIR) + "/../support/" + Script};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    StartedServer server = StartServer(command, 1, 30s);
    // StartServer pads missing lines, so a silent script yields an empty line here. Such a child
    // is killed and reaped, and FPid stays -1.
    if (!server.Lines.empty() && server.Lines.front() == "mounted") {
        FPid = server.Pid;
    } else if (server.Pid > 0) {
        ::kill(server.Pid, SIGKILL);
        ::waitpid(server.Pid, nullptr, 0);
    }
}

FuseMount::~FuseMount() {
    Unmount();
}

bool FuseMount::Unmount() {
    if (FPid <= 0)
        return true;
    // umount2 needs privileges that an ordinary user lacks; fusermount is the fallback for that
    // case.
    if (::umount2(FMountPoint.c_str(), MNT_DETACH) != 0)
        std::system(("fusermount -u -z '" + FMountPoint + "' 2>/dev/null").c_str());
    const pid_t pid = FPid;
    // Cleared first, so the destructor's call after an explicit Unmount does nothing.
    FPid = -1;
    // Once detached, the script should end by itself; after 10 seconds it is killed.
    const bool ended = WaitUntil([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 10s);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return ended;
}

bool FuseMount::ToolMissing() {
    return !RunTool("/usr/bin/python3 -c 'import fusepy'").Ok();
}

} // namespace pelto::test
