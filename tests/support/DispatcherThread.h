#pragma once

#include "foundation/Dispatcher.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pelto::test {

// A real second thread that plays the user-interface thread: it serves hand-overs until
// destroyed. Installs itself as the process-wide dispatcher while it lives.
class DispatcherThread : public IDispatcher {
  public:
    DispatcherThread();
    ~DispatcherThread() override;

    bool IsDispatcherThread() const override;
    void Post(std::function<void()> Task) override;

    std::thread::id ThreadId() const { return FThread.get_id(); }
    // Tasks posted so far, served or not: every hand-over from another thread posts one, so
    // a test can wait until a worker's hand-over is queued.
    size_t Posted() const;
    // Runs Task on the dispatcher thread and waits (the test's own hand-over).
    void RunAndWait(const std::function<void()>& Task);

  private:
    void Loop();

    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FQueue;
    size_t FPosted = 0;
    bool FStopping = false;
    std::thread FThread;
};

} // namespace pelto::test
