#include "tests/support/DispatcherThread.h"

namespace pelto::test {

DispatcherThread::DispatcherThread() : FThread([this] { Loop(); }) {
    SetDispatcher(this);
}

DispatcherThread::~DispatcherThread() {
    SetDispatcher(nullptr);
    {
        std::lock_guard guard(FLock);
        FStopping = true;
    }
    FWake.notify_one();
    FThread.join();
}

bool DispatcherThread::IsDispatcherThread() const {
    return std::this_thread::get_id() == FThread.get_id();
}

void DispatcherThread::Post(std::function<void()> Task) {
    // Notified under the lock: once the task has run, the test may destroy this object
    // while the posting thread would otherwise still be signalling it.
    std::lock_guard guard(FLock);
    FQueue.push_back(std::move(Task));
    ++FPosted;
    FWake.notify_one();
}

size_t DispatcherThread::Posted() const {
    std::lock_guard guard(FLock);
    return FPosted;
}

void DispatcherThread::RunAndWait(const std::function<void()>& Task) {
    Synchronize(Task);
}

void DispatcherThread::Loop() {
    std::unique_lock guard(FLock);
    for (;;) {
        FWake.wait(guard, [this] { return FStopping || !FQueue.empty(); });
        if (FQueue.empty())
            return; // stopping, and nothing left to serve
        auto task = std::move(FQueue.front());
        FQueue.pop_front();
        guard.unlock();
        task();
        guard.lock();
    }
}

} // namespace pelto::test
