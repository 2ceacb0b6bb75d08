// The runner of every Windows test program (CTest's emulator of the Windows tree): a program's
// output closes as soon as the program ends. The Wine server and its services start with the
// first program of a prefix and would otherwise keep its standard error open for as long as
// they run (seconds each time, for ever once the server is persistent), and CTest waits for
// the output to close.
#include "tests/support/TempDataFolder.h"
#include "tests/support/WinePrefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pelto::test {
namespace {

struct RunEnd {
    bool Closed = false; // the output reached its end within the limit
    std::string Output;
};

// Runs the runner with Arguments in the prefix Prefix, its standard output and error on a
// pipe (as CTest runs a test), and reads that pipe to its end, for Limit at most.
RunEnd RunToEndOfOutput(const std::string& Prefix, const std::vector<std::string>& Arguments,
                        std::chrono::seconds Limit) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    std::vector<std::string> words{PELTO_WINE_RUN};
    words.insert(words.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::dup2(pipe[1], STDERR_FILENO);
        ::setenv("WINEPREFIX", Prefix.c_str(), 1);
        ::setenv("PELTO_WINE_TEMPLATE", PELTO_WINE_TEMPLATE, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    RunEnd end;
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{pipe[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        if (got <= 0) {
            end.Closed = got == 0;
            break;
        }
        end.Output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipe[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return end;
}

TEST(WineRun, OutputClosesWhenTheProgramEnds) {
    TempFolder temp;
    const std::string prefix = temp.Path() + "/prefix";
    // The first run of a new prefix makes it from the template and starts the server and its
    // services; later runs find them running.
    for (const char* run : {"first", "second", "third"}) {
        SCOPED_TRACE(run);
        const RunEnd end =
            RunToEndOfOutput(prefix, {"cmd", "/c", "echo", run}, std::chrono::seconds(60));
        EXPECT_TRUE(end.Closed) << end.Output;
        EXPECT_NE(end.Output.find(run), std::string::npos) << end.Output;
    }
    // Ends the server the runs left persistent.
    const WinePrefix ended(temp.Path());
}

} // namespace
} // namespace pelto::test
