#pragma once

#include "foundation/Dispatcher.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <vector>

namespace pelto {
class TComponentUSB;
}

namespace pelto::cli {

// The command-line program's user-interface thread: a plain poll loop over a wake-up
// eventfd (hand-overs posted by other threads), descriptors the program watches (the USB
// monitor) and SIGINT/SIGTERM. Installs itself as the process-wide dispatcher while it lives;
// create it on the thread that runs it.
class TEventLoop : public IDispatcher {
  public:
    TEventLoop();
    ~TEventLoop() override;
    TEventLoop(const TEventLoop&) = delete;
    TEventLoop& operator=(const TEventLoop&) = delete;

    bool IsDispatcherThread() const override;
    void Post(std::function<void()> Task) override;

    // Calls Handler on this thread whenever Fd is ready for Events (readable unless told);
    // a negative Fd is ignored.
    void Watch(int Fd, std::function<void()> Handler, short Events = POLLIN);
    // Stops watching Fd (also from within a handler); close it only afterwards.
    void Unwatch(int Fd);
    // Serves the USB component's notices and mount-table changes on this thread.
    void WatchDeviceChanges(TComponentUSB& Usb);
    // Serves the loop for up to TimeoutMs (0: only what is ready, -1: until something
    // happened). False once SIGINT or SIGTERM has arrived.
    bool RunOnce(int TimeoutMs);
    bool Interrupted() const { return FInterrupted; }
    // SIGINT and SIGTERM as a descriptor (-1 when there is none), for whoever watches them
    // once the loop no longer runs.
    int SignalDescriptor() const { return FSignalFd; }

  private:
    void RunPosted();

    std::thread::id FThreadId;
    int FWakeFd = -1;
    int FSignalFd = -1;
    bool FInterrupted = false;
    std::mutex FLock;
    std::deque<std::function<void()>> FQueue;
    struct TWatch {
        int Fd;
        std::function<void()> Handler;
        short Events;
    };
    std::vector<TWatch> FWatches;
};

// The wait of RunOnce until When: -1 (until something happens) without one, 0 once it has
// come, rounded up so that the loop never wakes just before it.
int MillisecondsUntil(std::optional<std::chrono::steady_clock::time_point> When);

} // namespace pelto::cli
