#include "app/cli/platform/EventLoop.h"

#include "device/ComponentUSB.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace pelto::cli {
namespace {

short Events(platform::TWaitObject Object) {
    return Object.When == platform::TWaitObject::Urgent ? POLLPRI : POLLIN;
}

} // namespace

TEventLoop::TEventLoop()
    : FThreadId(std::this_thread::get_id()), FWakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // Signals arrive as a descriptor, so that the loop ends through its normal path and the
    // connection thread is stopped before the program exits. Blocked before any thread
    // starts, so that every later thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) == 0)
        FSignalFd = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    SetDispatcher(this);
}

TEventLoop::~TEventLoop() {
    SetDispatcher(nullptr);
    RunPosted();
    if (FSignalFd >= 0)
        ::close(static_cast<int>(FSignalFd));
    if (FWakeFd >= 0)
        ::close(static_cast<int>(FWakeFd));
}

bool TEventLoop::IsDispatcherThread() const {
    return std::this_thread::get_id() == FThreadId;
}

void TEventLoop::Post(std::function<void()> Task) {
    {
        std::lock_guard guard(FLock);
        FQueue.push_back(std::move(Task));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(FWakeFd), &one, sizeof one);
}

bool TEventLoop::RunOnce(int TimeoutMs) {
    std::vector<pollfd> fds;
    const int wakeFd = static_cast<int>(FWakeFd);
    const int signalFd = static_cast<int>(FSignalFd);
    fds.push_back({wakeFd, POLLIN, 0});
    fds.push_back({signalFd, POLLIN, 0});
    for (const TWatch& watch : FWatches)
        fds.push_back({static_cast<int>(watch.Object.Native), Events(watch.Object), 0});
    const int ready = ::poll(fds.data(), fds.size(), TimeoutMs);
    if (ready < 0 && errno != EINTR)
        return !FInterrupted;
    if (fds[0].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(wakeFd, &count, sizeof count);
    }
    RunPosted();
    if (signalFd >= 0 && (fds[1].revents & POLLIN)) {
        signalfd_siginfo info{};
        while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            FInterrupted = true;
    }
    // A handler may add watches (and so move the list): only those polled are looked at,
    // each through a copy of its handler.
    for (size_t i = 0; i + 2 < fds.size(); ++i)
        if (FWatches[i].Object.Valid() && (fds[i + 2].revents & Events(FWatches[i].Object))) {
            const std::function<void()> handler = FWatches[i].Handler;
            handler();
        }
    std::erase_if(FWatches, [](const TWatch& watch) { return !watch.Object.Valid(); });
    return !FInterrupted;
}

} // namespace pelto::cli
