/*
 * Runs a thread that polls two descriptors, the one for the stop's end and the one for signals, up
 * to a deadline. The destructor marks the first and the thread returns; a signal or the deadline
 * ends the whole process instead.
 */
#include "app/cli/platform/StopGuard.h"

#include "app/cli/Options.h"
#include "foundation/Log.h"

#include <cerrno>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace pelto::cli {
namespace {

[[noreturn]] void EndNow(std::FILE* Out, const std::string& Line, int Status) {
    WriteLog(Line);
    std::fprintf(Out, "%s\n", Line.c_str());
    // _exit does not write out stdio's buffers, so the line is flushed before it.
    std::fflush(Out);
    // Threads that hang in a call are not joined; exit handlers would wait for them.
    ::_exit(Status);
}

} // namespace

TStopGuard::TStopGuard(platform::TWaitObject Signals, std::chrono::milliseconds Limit,
                       std::FILE* Out)
    : FDoneFd(::eventfd(0, EFD_CLOEXEC)) {
    // Started in the body, once FDoneFd is set, since the thread polls it.
    FThread = std::thread([this, Signals, Limit, Out] { Watch(Signals.Native, Limit, Out); });
}

TStopGuard::~TStopGuard() {
    // The mark comes before the join, which would otherwise last until the deadline; the close
    // comes after it, as the thread still polls the descriptor until then.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(FDoneFd), &one, sizeof one);
    FThread.join();
    ::close(static_cast<int>(FDoneFd));
}

void TStopGuard::Watch(intptr_t Signals, std::chrono::milliseconds Limit, std::FILE* Out) const {
    const int SignalFd = static_cast<int>(Signals);
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Tested before the wait, because poll takes a negative time as no limit at all.
        if (left.count() <= 0)
            EndNow(Out,
                   "Not stopped within " + std::to_string(Limit.count() / 1000) +
                       " s (a device or a server does not answer); ending now.",
                   esFailed);
        // revents start at 0: after EINTR, or without a signal descriptor, the tests below see no
        // mark from it and the loop works out the time left anew.
        pollfd fds[] = {{static_cast<int>(FDoneFd), POLLIN, 0}, {SignalFd, POLLIN, 0}};
        const int ready = ::poll(fds, SignalFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN)
            return;
        signalfd_siginfo info{};
        // SIGINT (2) gives status 130, SIGTERM (15) gives 143.
        if ((fds[1].revents & POLLIN) &&
            ::read(SignalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            EndNow(Out, "Interrupted again; ending now.", 128 + static_cast<int>(info.ssi_signo));
    }
}

} // namespace pelto::cli
