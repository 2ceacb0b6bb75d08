#include "foundation/WorkerThread.h"

#include "foundation/ApplicationException.h"
#include "foundation/Dispatcher.h"

namespace pelto {
namespace {

// How often Stop interrupts again and looks for hand-overs while it waits.
constexpr int StopPollMs = 10;

} // namespace

TWorkerThread::~TWorkerThread() {
    // A derived destructor stops first; this only makes sure no thread is left unjoined.
    Stop();
}

void TWorkerThread::Start() {
    if (!FThread.joinable() && !Finished())
        FThread = std::thread([this] { Run(); });
}

void TWorkerThread::Terminate() noexcept {
    {
        std::lock_guard guard(FStateLock);
        FTerminated = true;
    }
    FStateChanged.notify_all();
    Interrupt();
}

void TWorkerThread::Stop() {
    Terminate();
    if (!FThread.joinable())
        return;
    while (!Finished()) {
        Interrupt();
        if (CheckSynchronize(StopPollMs))
            continue;
        std::unique_lock guard(FStateLock);
        FStateChanged.wait_for(guard, std::chrono::milliseconds(StopPollMs),
                               [this] { return Finished(); });
    }
    FThread.join();
}

void TWorkerThread::SleepUnlessTerminated(std::chrono::milliseconds Time) {
    std::unique_lock guard(FStateLock);
    FStateChanged.wait_for(guard, Time, [this] { return Terminated(); });
}

void TWorkerThread::Run() {
    try {
        Execute();
    } catch (...) {
        ExecuteFailed(ExceptionMessage(std::current_exception()));
    }
    Ending();
    {
        std::lock_guard guard(FStateLock);
        FFinished = true;
    }
    FStateChanged.notify_all();
}

} // namespace pelto
