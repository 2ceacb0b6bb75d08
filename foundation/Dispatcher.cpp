#include "foundation/Dispatcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace pelto {
namespace {

std::atomic<IDispatcher*> currentDispatcher{nullptr};

// One hand-over in flight; lives on the waiting thread's stack.
struct HandOver {
    const std::function<void()>* task = nullptr;
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> ran{false}; // finished, readable without the lock
    std::exception_ptr error;
};

// How often a worker looks whether its hand-over has run before it sleeps: a short task
// on a responsive user-interface thread then costs no sleep and wake-up of the worker.
constexpr int SpinRounds = 50;

// Hand-overs not yet taken by the user-interface thread. They are run either by the task
// posted for each, or earlier by CheckSynchronize while that thread waits for a worker.
std::mutex pendingLock;
std::condition_variable pendingArrived;
std::deque<HandOver*> pending;

void Run(HandOver& handOver) {
    std::exception_ptr error;
    try {
        (*handOver.task)();
    } catch (...) {
        error = std::current_exception();
    }
    std::lock_guard guard(handOver.lock);
    handOver.error = std::move(error); // nothing of it is released here after the wake-up
    handOver.finished = true;
    handOver.ran.store(true, std::memory_order_release);
    handOver.done.notify_one();
}

} // namespace

void SetDispatcher(IDispatcher* Dispatcher) {
    // Under the hand-overs' lock: once this returns, no worker posts to the one removed, which
    // its owner may then free.
    std::lock_guard guard(pendingLock);
    currentDispatcher.store(Dispatcher);
}

IDispatcher* GetDispatcher() {
    return currentDispatcher.load();
}

void Synchronize(const std::function<void()>& Task) {
    IDispatcher* dispatcher = currentDispatcher.load();
    if (!dispatcher || dispatcher->IsDispatcherThread()) {
        Task();
        return;
    }
    HandOver handOver;
    handOver.task = &Task;
    {
        // Posted and signalled before the hand-over can be taken: once it has run, the owner
        // may end and take the dispatcher (or the whole process) with it.
        std::unique_lock guard(pendingLock);
        // Read again under the lock: the owner may have removed and freed it meanwhile.
        dispatcher = currentDispatcher.load();
        if (!dispatcher) {
            guard.unlock();
            Task();
            return;
        }
        pending.push_back(&handOver);
        dispatcher->Post([] { CheckSynchronize(0); });
        pendingArrived.notify_all();
    }
    for (int i = 0; i < SpinRounds && !handOver.ran.load(std::memory_order_acquire); ++i)
        std::this_thread::yield();
    // Taken also after a successful spin: the serving thread may still be signalling.
    std::unique_lock guard(handOver.lock);
    handOver.done.wait(guard, [&] { return handOver.finished; });
    if (handOver.error)
        std::rethrow_exception(handOver.error);
}

bool CheckSynchronize(int TimeoutMs) {
    IDispatcher* dispatcher = currentDispatcher.load();
    if (!dispatcher || !dispatcher->IsDispatcherThread())
        return false;
    size_t waiting = 0;
    {
        std::unique_lock guard(pendingLock);
        if (TimeoutMs > 0)
            pendingArrived.wait_for(guard, std::chrono::milliseconds(TimeoutMs),
                                    [] { return !pending.empty(); });
        waiting = pending.size();
    }
    // One at a time, leaving the rest queued: a hand-over may itself wait for a worker
    // and serve, through a nested call, the hand-overs queued behind it. Only those that
    // were waiting on entry are run, so a busy worker cannot keep this thread here.
    size_t ran = 0;
    for (; ran < waiting; ++ran) {
        HandOver* next = nullptr;
        {
            std::lock_guard guard(pendingLock);
            if (pending.empty())
                break;
            next = pending.front();
            pending.pop_front();
        }
        Run(*next);
    }
    return ran > 0;
}

} // namespace pelto
