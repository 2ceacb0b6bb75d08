#pragma once

#include "foundation/Dispatcher.h"
#include "foundation/platform/WaitObject.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pelto {
class TComponentUSB;
}

namespace pelto::cli {

// The command-line program's user-interface thread: a plain loop that waits on a wake-up
// (hand-overs posted by other threads), the wait objects the program watches (the USB
// monitor) and SIGINT/SIGTERM (on Windows Ctrl+C, Ctrl+Break and the console's closing; it
// also serves the thread's window messages, which the USB notices come as). Installs itself as the
// process-wide dispatcher while it lives; create it on the thread that runs it.
class TEventLoop : public IDispatcher {
  public:
    TEventLoop();
    ~TEventLoop() override;
    TEventLoop(const TEventLoop&) = delete;
    TEventLoop& operator=(const TEventLoop&) = delete;

    bool IsDispatcherThread() const override;
    void Post(std::function<void()> Task) override;

    // Calls Handler on this thread whenever Object is marked; an invalid one is ignored.
    void Watch(platform::TWaitObject Object, std::function<void()> Handler);
    // Stops watching Object (also from within a handler); close what it names only afterwards.
    void Unwatch(platform::TWaitObject Object);
    // Serves the USB component's notices and mount-table changes on this thread.
    void WatchDeviceChanges(TComponentUSB& Usb);
    // Serves the loop for up to TimeoutMs (0: only what is ready, -1: until something
    // happened). False once SIGINT or SIGTERM has arrived.
    bool RunOnce(int TimeoutMs);
    bool Interrupted() const { return FInterrupted; }
    // What SIGINT and SIGTERM mark (none when they cannot be waited on), for whoever watches
    // them once the loop no longer runs.
    platform::TWaitObject SignalWaitObject() const { return {FSignalFd}; }

  private:
    void RunPosted();

    std::thread::id FThreadId;
    // The system's wait objects of the wake-up and of the stop signals; -1: none.
    intptr_t FWakeFd = -1;
    intptr_t FSignalFd = -1;
    bool FInterrupted = false;
    std::mutex FLock;
    std::deque<std::function<void()>> FQueue;
    struct TWatch {
        platform::TWaitObject Object;
        std::function<void()> Handler;
    };
    std::vector<TWatch> FWatches;
};

// The wait of RunOnce until When: -1 (until something happens) without one, 0 once it has
// come, rounded up so that the loop never wakes just before it.
int MillisecondsUntil(std::optional<std::chrono::steady_clock::time_point> When);

} // namespace pelto::cli
