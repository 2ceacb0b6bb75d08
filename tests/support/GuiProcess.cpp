/*
 * Runs a graphical program as a child process and ends it with the test. Wait stores the status in
 * FStatus when it reaps the child, and Running and the destructor rely on that to leave a reaped
 * process id alone.
 */
#include "tests/support/GuiProcess.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelto::test {
using namespace std::chrono_literals;

GuiProcess::GuiProcess(const std::vector<std::string>& Command,
                       const std::map<std::string, std::string>& Environment,
                       const std::string& OutputFile) {
    std::vector<std::string> argv = Command;
    std::vector<std::string> envp = MergedEnvironment(Environment);
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);
    // O_APPEND keeps the output of earlier runs in the same file. Standard output and error share
    // this one descriptor, so their texts appear in the order written.
    const int out = ::open(OutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0)
        throw std::runtime_error("cannot open the output file " + OutputFile);
    const pid_t parent = ::getpid();
    FPid = ::fork();
    if (FPid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Covers a parent that died between fork and prctl, for which no death signal would be
        // sent.
        if (::getppid() != parent)
            ::_exit(1);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(argPointers[0], argPointers.data(), envPointers.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(in);
    if (FPid < 0)
        throw std::runtime_error("cannot start " + Command.at(0));
}

// SIGTERM lets the program shut down in order. After 5 seconds SIGKILL follows, which cannot be
// ignored, so the blocking waitpid returns.
GuiProcess::~GuiProcess() {
    if (FPid <= 0 || FStatus)
        return;
    ::kill(FPid, SIGTERM);
    if (!Wait(5s)) {
        ::kill(FPid, SIGKILL);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
}

std::string GuiProcess::PeltoUpdater() {
    return std::string(PELTO_BINARY_DIR) + "/app/gui/PeltoUpdater";
}

std::string GuiProcess::FindProgram(const std::string& Name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        // Without a further colon the folder reaches to the end of the text. For "/a::/b" the
        // pairs of start and end are 0 and 2, 3 and 3 (empty, skipped), 4 and 6; start 7 then ends
        // the loop.
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + Name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

std::optional<int> GuiProcess::Wait(std::chrono::milliseconds Limit) {
    // A reaped child cannot be waited for again, so later calls return the stored status.
    if (FStatus)
        return FStatus;
    WaitUntil(
        [&] {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) != FPid)
                return false;
            FStatus = status;
            return true;
        },
        Limit);
    return FStatus;
}

bool GuiProcess::Running() {
    // Tests whether a status is present, not its value: a program that ended with status 0 counts
    // as ended.
    return !Wait(0ms);
}

} // namespace pelto::test
