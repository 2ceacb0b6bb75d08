#include "app/cli/DoneCommands.h"

#include "app/cli/platform/EventLoop.h"
#include "foundation/Format.h"
#include "foundation/PrintableText.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelto::cli {
namespace {

// Without a descriptor for a command's end, it is looked at this often.
constexpr std::chrono::milliseconds LookStep{100};

std::vector<std::string> SplitAtBlanks(const std::string& Text) {
    std::istringstream in(Text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

TDoneCommands::TDoneCommands(TEventLoop& Loop, TReport Report)
    : FLoop(Loop), FReport(std::move(Report)) {}

TDoneCommands::~TDoneCommands() {
    for (const TCommand& command : FCommands)
        if (command.PidFd >= 0) {
            FLoop.Unwatch({command.PidFd});
            ::close(command.PidFd);
        }
}

void TDoneCommands::Start(const std::string& Command, const TStationEvent& Event,
                          int TimeoutSeconds) {
    const std::vector<std::string> words = SplitAtBlanks(Command);
    if (words.empty())
        return;
    // No shell: the words are the program and its arguments; what was done goes in the
    // environment, where no device name can turn into a command, nor into a line of its own
    // in what the command prints.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!std::string(*entry).starts_with("PELTO_"))
            environment.emplace_back(*entry);
    for (const auto& [name, value] : Event.Fields)
        environment.push_back(name + '=' + PrintableText(value));
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The program's blocked SIGINT and SIGTERM are not the command's.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    const std::string device = Event.Get("PELTO_DEVICE");
    if (error != 0) {
        TStationEvent failed;
        failed.Set("PELTO_EVENT", "done-command")
            .Set("PELTO_DEVICE", device)
            .Set("PELTO_RESULT", Format("could not run %s: %s", words[0], std::strerror(error)));
        FReport(failed);
        return;
    }
    // Asked of the kernel itself: glibc's declaration of it is not C++'s to link.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0)
        FLoop.Watch({pidFd}, [] {}); // its end wakes the loop, which reaps it
    FCommands.push_back(
        {pid, pidFd, device, TimeoutSeconds, TClock::now() + std::chrono::seconds(TimeoutSeconds)});
}

void TDoneCommands::Reap() {
    const auto now = TClock::now();
    std::erase_if(FCommands, [&](const TCommand& command) {
        int status = 0;
        std::string result;
        if (::waitpid(command.Pid, &status, WNOHANG) == command.Pid) {
            if (WIFEXITED(status))
                result = WEXITSTATUS(status) == 0 ? "ok" : Format("exit %d", WEXITSTATUS(status));
            else
                result = Format("signal %d", WTERMSIG(status));
        } else if (now >= command.Deadline) {
            // A lamp that hangs must not keep a process per device forever.
            ::kill(command.Pid, SIGKILL);
            ::waitpid(command.Pid, nullptr, 0);
            result = Format("killed after %d s", command.TimeoutSeconds);
        } else {
            return false;
        }
        if (command.PidFd >= 0) {
            FLoop.Unwatch({command.PidFd});
            ::close(command.PidFd);
        }
        TStationEvent event;
        event.Set("PELTO_EVENT", "done-command")
            .Set("PELTO_DEVICE", command.Device)
            .Set("PELTO_RESULT", result);
        FReport(event);
        return true;
    });
}

std::optional<TDoneCommands::TClock::time_point> TDoneCommands::NextLook() const {
    std::optional<TClock::time_point> next;
    const auto now = TClock::now();
    for (const TCommand& command : FCommands) {
        const TClock::time_point look =
            command.PidFd >= 0 ? command.Deadline : std::min(command.Deadline, now + LookStep);
        if (!next || look < *next)
            next = look;
    }
    return next;
}

void TDoneCommands::WaitAll() {
    for (Reap(); !FCommands.empty(); Reap())
        FLoop.RunOnce(MillisecondsUntil(NextLook()));
}

} // namespace pelto::cli
