/*
 * Starts, watches and ends child processes by pid, with a pidfd beside it for an event loop to
 * wait on. StartChild fills both, ChildEnded and KillChild use the pid alone, and ReleaseChild
 * closes the pidfd. A child is reaped by ChildEnded or KillChild, not by ReleaseChild.
 */
#include "app/cli/platform/ChildProcess.h"

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelto::platform {

std::vector<std::string> OwnEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

std::optional<TChild> StartChild(const std::vector<std::string>& Words,
                                 std::vector<std::string> Environment, std::string& Reason) {
    std::vector<char*> argv;
    // The arrays only borrow the strings' memory; Words and Environment outlive the spawn call,
    // which is long enough.
    for (const std::string& word : Words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : Environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // An empty mask: without it the child would inherit the signals blocked here and might never
    // see a SIGTERM.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // The error is the return value, not errno.
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        Reason = std::strerror(error);
        return std::nullopt;
    }
    // Asked of the kernel itself: glibc's declaration of it is not C++'s to link.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // If the kernel has no pidfd_open, -1 is stored; the pid is still enough to poll and kill the
    // child.
    return TChild{pid, {pidFd}};
}

std::optional<TChildEnd> ChildEnded(const TChild& Child) {
    const auto pid = static_cast<pid_t>(Child.Id);
    int status = 0;
    // Gives 0 while the child runs. Success reaps it, so the end is told once and the caller must
    // keep it.
    if (::waitpid(pid, &status, WNOHANG) != pid)
        return std::nullopt;
    if (WIFEXITED(status))
        return TChildEnd{true, WEXITSTATUS(status)};
    return TChildEnd{false, WTERMSIG(status)};
}

void KillChild(const TChild& Child) {
    const auto pid = static_cast<pid_t>(Child.Id);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

void ReleaseChild(TChild& Child) {
    if (Child.End.Valid())
        ::close(static_cast<int>(Child.End.Native));
    Child.End = {};
}

} // namespace pelto::platform
