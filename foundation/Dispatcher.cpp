#include "foundation/Dispatcher.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace pelto {
namespace {

std::atomic<IDispatcher*> currentDispatcher{nullptr};

// One hand-over in flight; lives on the waiting thread's stack.
struct HandOver {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr error;
};

} // namespace

void SetDispatcher(IDispatcher* Dispatcher) {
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
    dispatcher->Post([&handOver, &Task] {
        std::exception_ptr error;
        try {
            Task();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard guard(handOver.lock);
        handOver.error = error;
        handOver.finished = true;
        handOver.done.notify_one();
    });
    std::unique_lock guard(handOver.lock);
    handOver.done.wait(guard, [&] { return handOver.finished; });
    if (handOver.error)
        std::rethrow_exception(handOver.error);
}

} // namespace pelto
