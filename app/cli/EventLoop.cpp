#include "app/cli/EventLoop.h"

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
        ::close(FSignalFd);
    if (FWakeFd >= 0)
        ::close(FWakeFd);
}

bool TEventLoop::IsDispatcherThread() const {
    return std::this_thread::get_id() == FThreadId;
}

void TEventLoop::Post(std::function<void()> Task) {
    {
        std::lock_guard guard(FLock);
        FQueue.push_back(std::move(Task));
    }
    // The eventfd adds up its writes, so several posts before the next poll cause one wake-up.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWakeFd, &one, sizeof one);
}

void TEventLoop::Watch(int Fd, std::function<void()> Handler, short Events) {
    if (Fd >= 0)
        FWatches.push_back({Fd, std::move(Handler), Events});
}

void TEventLoop::Unwatch(int Fd) {
    // Left in place while RunOnce goes through the watches; it drops them after.
    for (TWatch& watch : FWatches)
        if (watch.Fd == Fd)
            watch.Fd = -1;
}

void TEventLoop::RunPosted() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard guard(FLock);
        // Swapping the queue out lets tasks run without the lock, so a task may itself call Post;
        // what it posts waits for the next RunOnce.
        tasks.swap(FQueue);
    }
    for (auto& task : tasks)
        task();
}

void TEventLoop::WatchDeviceChanges(TComponentUSB& Usb) {
    Watch(Usb.FileDescriptor(), [&Usb] { Usb.HandleNotices(); });
    Watch(
        Usb.MountDescriptor(), [&Usb] { Usb.HandleMountChanges(); }, POLLPRI);
}

bool TEventLoop::RunOnce(int TimeoutMs) {
    std::vector<pollfd> fds;
    fds.push_back({FWakeFd, POLLIN, 0});
    fds.push_back({FSignalFd, POLLIN, 0});
    for (const TWatch& watch : FWatches)
        fds.push_back({watch.Fd, watch.Events, 0});
    const int ready = ::poll(fds.data(), fds.size(), TimeoutMs);
    if (ready < 0 && errno != EINTR)
        return !FInterrupted;
    if (fds[0].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(FWakeFd, &count, sizeof count);
    }
    RunPosted();
    if (FSignalFd >= 0 && (fds[1].revents & POLLIN)) {
        signalfd_siginfo info{};
        while (::read(FSignalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            FInterrupted = true;
    }
    // A handler may add watches (and so move the list): only those polled are looked at,
    // each through a copy of its handler.
    for (size_t i = 0; i + 2 < fds.size(); ++i)
        if (FWatches[i].Fd >= 0 && (fds[i + 2].revents & FWatches[i].Events)) {
            const std::function<void()> handler = FWatches[i].Handler;
            handler();
        }
    std::erase_if(FWatches, [](const TWatch& watch) { return watch.Fd < 0; });
    return !FInterrupted;
}

int MillisecondsUntil(std::optional<std::chrono::steady_clock::time_point> When) {
    if (!When)
        return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*When - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
}

} // namespace pelto::cli
