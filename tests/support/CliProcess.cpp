/*
 * Runs a command-line program as a child process and lets a test signal it, wait for it and read
 * what it wrote. The constructor sends output and errors to two files, which Output and Errors
 * read afresh at each call, even while the child runs. Wait reaps the child and stores its status
 * in FStatus; from then on the process id may belong to another process, so Signal and the
 * destructor check FStatus before they use it.
 */
#include "tests/support/CliProcess.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pelto::test {
using namespace std::chrono_literals;

namespace {

std::vector<std::string> WithProgram(const std::vector<std::string>& Arguments) {
    std::vector<std::string> words{CliProcess::Program()};
    words.insert(words.end(), Arguments.begin(), Arguments.end());
    return words;
}

} // namespace

CliProcess::CliProcess(const std::vector<std::string>& Arguments,
                       const std::map<std::string, std::string>& Environment,
                       const std::string& Folder, const std::string& Input,
                       const std::string& WorkingFolder)
    : CliProcess(ProgramCommand{WithProgram(Arguments)}, Environment, Folder, Input,
                 WorkingFolder) {}

CliProcess::CliProcess(const ProgramCommand& Command,
                       const std::map<std::string, std::string>& Environment,
                       const std::string& Folder, const std::string& Input,
                       const std::string& WorkingFolder)
    : FOut(Folder + "/cli-out.txt"), FErr(Folder + "/cli-err.txt") {
    // The argument and environment arrays are complete before the fork, so the child makes nothing
    // but plain system calls until exec.
    std::vector<std::string> argv = Command.Words;
    std::vector<std::string> envp = MergedEnvironment(Environment);
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);
    // Opened in the parent, so relative names refer to the caller's folder and not to
    // WorkingFolder. O_TRUNC drops the output of an earlier run in the same Folder.
    const int out = ::open(FOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(FErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = ::open(Input.c_str(), O_RDONLY | O_CLOEXEC);
    if (out < 0 || err < 0 || in < 0)
        throw std::runtime_error("cannot open the output files of " + argv[0]);
    FPid = ::fork();
    if (FPid == 0) {
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The folder changes in the child alone. Exit status 126 tells a failed chdir from a
        // failed exec, which gives 127.
        if (!WorkingFolder.empty() && ::chdir(WorkingFolder.c_str()) != 0)
            ::_exit(126);
        ::execve(argPointers[0], argPointers.data(), envPointers.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    ::close(in);
    if (FPid < 0)
        throw std::runtime_error("cannot start " + argv[0]);
}

CliProcess::~CliProcess() {
    // Without the waitpid after the kill, the child would stay behind as a zombie.
    if (FPid > 0 && !FStatus) {
        ::kill(FPid, SIGKILL);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
}

std::string CliProcess::Program() {
    return std::string(PELTO_BINARY_DIR) + "/app/cli/pelto-cli";
}

void CliProcess::Signal(int Number) {
    if (FPid > 0 && !FStatus)
        ::kill(FPid, Number);
}

std::optional<int> CliProcess::Wait(std::chrono::milliseconds Limit) {
    WaitUntil(
        [this] {
            int status = 0;
            // waitpid returns 0 while the child runs and its id once it has ended. A child can be
            // reaped once, so a stored status ends the polling.
            if (!FStatus && ::waitpid(FPid, &status, WNOHANG) == FPid)
                FStatus = status;
            return FStatus.has_value();
        },
        Limit, 10ms);
    return FStatus;
}

bool CliProcess::WaitForOutput(const std::string& Text, std::chrono::milliseconds Limit) {
    // Also stops when the process has ended, as no more text can come from it then. The output is
    // read again afterwards because the text may have arrived between the last look and the exit.
    WaitUntil([&] { return Output().find(Text) != std::string::npos || Wait(0ms); }, Limit, 10ms);
    return Output().find(Text) != std::string::npos;
}

int64_t CliProcess::MainThreadWakeUps() const {
    std::istringstream status(ReadFile("/proc/" + std::to_string(FPid) + "/status"));
    // Stays -1 when neither counter line is found. With 12 voluntary and 3 involuntary switches it
    // goes from -1 to 12, then to 15.
    int64_t switches = -1;
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("voluntary_ctxt_switches:") ||
            line.starts_with("nonvoluntary_ctxt_switches:"))
            switches = std::max<int64_t>(switches, 0) + std::stoll(line.substr(line.find(':') + 1));
    return switches;
}

std::string CliProcess::Output() const {
    return ReadFile(FOut);
}

std::string CliProcess::Errors() const {
    return ReadFile(FErr);
}

} // namespace pelto::test
