#include "tests/support/SlowDrive.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/RunTool.h"
#include "tests/support/WaitUntil.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

std::string ScriptPath() {
    return std::string(PELTO_TEST_DATA_DIR) + "/../support/slow_fs.py";
}

} // namespace

SlowDrive::SlowDrive(std::chrono::milliseconds WriteDelay, int InterruptEvery) {
    std::vector<std::string> command = {"/usr/bin/python3", ScriptPath(), FBacking.Path(), Path(),
                                        std::to_string(WriteDelay.count())};
    if (InterruptEvery > 0)
        command.push_back(std::to_string(InterruptEvery));
    StartedServer server = StartServer(command, 1, 30s);
    if (!server.Lines.empty() && server.Lines.front() == "mounted") {
        FPid = server.Pid;
    } else if (server.Pid > 0) {
        ::kill(server.Pid, SIGKILL);
        ::waitpid(server.Pid, nullptr, 0);
    }
}

SlowDrive::~SlowDrive() {
    if (FPid <= 0)
        return;
    // Lazily: a program under test may still hold a file open on it.
    if (::umount2(Path().c_str(), MNT_DETACH) != 0)
        std::system(("fusermount -u -z '" + Path() + "' 2>/dev/null").c_str());
    const pid_t pid = FPid;
    const bool ended = WaitUntil([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 10s);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

std::string SlowDrive::SkipReason() const {
    return "a slow drive needs /dev/fuse and python3-fusepy";
}

bool SlowDrive::ToolMissing() const {
    return !RunTool("/usr/bin/python3 -c 'import fusepy'").Ok();
}

} // namespace pelto::test
