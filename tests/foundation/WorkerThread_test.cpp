#include "foundation/WorkerThread.h"

#include "foundation/Dispatcher.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

namespace pelto {
namespace {

using namespace std::chrono_literals;

// A worker whose Execute is the test's; it records what the base asks of it. A body that
// waits can always be let go (Release), so that a failing test fails instead of hanging.
class TTestWorker : public TWorkerThread {
  public:
    explicit TTestWorker(std::function<void(TTestWorker&)> Body) : FBody(std::move(Body)) {}
    ~TTestWorker() override { Stop(); }

    // Waits until Condition holds or the test lets go; true when it held.
    bool WaitFor(const std::function<bool()>& Condition) {
        std::unique_lock guard(FLock);
        FChanged.wait(guard, [&] { return FReleased || Condition(); });
        return !FReleased;
    }
    void Release() {
        {
            std::lock_guard guard(FLock);
            FReleased = true;
        }
        FChanged.notify_all();
        Terminate(); // a sleep too
    }
    int Interrupts() const { return FInterrupts.load(); }
    using TWorkerThread::SleepUnlessTerminated;
    using TWorkerThread::Stop;

    std::string Failure;
    std::atomic<bool> EndedOnItsThread{false};
    std::atomic<bool> EndedAfterBody{false};

  protected:
    void Execute() override {
        FWorkerId = std::this_thread::get_id();
        FBody(*this);
        FBodyReturned = true;
    }
    void ExecuteFailed(const std::string& Message) override { Failure = Message; }
    void Ending() override {
        EndedOnItsThread = std::this_thread::get_id() == FWorkerId;
        EndedAfterBody = FBodyReturned || !Failure.empty();
    }
    void Interrupt() noexcept override {
        {
            std::lock_guard guard(FLock);
            ++FInterrupts;
        }
        FChanged.notify_all();
    }

  private:
    std::function<void(TTestWorker&)> FBody;
    std::thread::id FWorkerId;
    bool FBodyReturned = false;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::atomic<int> FInterrupts{0};
    bool FReleased = false;
};

struct StopCase {
    const char* Name;
    // What Execute is doing when its owner stops it.
    std::function<void(TTestWorker&)> Body;
};

void PrintTo(const StopCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class WorkerThreadStopTest : public ::testing::TestWithParam<StopCase> {};

// The owner stops the worker on the user-interface thread, as the window and pelto-cli do;
// whatever the worker is waiting for then, the stop ends it and joins it.
TEST_P(WorkerThreadStopTest, StopOnTheUserInterfaceThreadEndsTheWorker) {
    test::DispatcherThread ui;
    auto worker = std::make_unique<TTestWorker>(GetParam().Body);
    TTestWorker* seen = worker.get();
    worker->Start();
    std::promise<void> stopped;
    std::future<void> done = stopped.get_future();
    std::thread owner([&] {
        ui.RunAndWait([&] {
            seen->Stop();
            EXPECT_TRUE(seen->Finished());
        });
        stopped.set_value();
    });
    const bool ended = done.wait_for(20s) == std::future_status::ready;
    if (!ended)
        seen->Release();
    owner.join();
    EXPECT_TRUE(ended) << "the stop waited for a worker that could not end";
    EXPECT_TRUE(seen->EndedOnItsThread);
    EXPECT_TRUE(seen->EndedAfterBody);
    ui.RunAndWait([&] { worker.reset(); }); // stopped already: only the object goes
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerThreadStopTest,
    ::testing::Values(
        // Its hand-over waits for the thread that is stopping it.
        StopCase{"HandOverDuringTheStop",
                 [](TTestWorker& Worker) {
                     Worker.WaitFor([&] { return Worker.Terminated(); });
                     Synchronize([] {});
                 }},
        // A request begun after the first interrupt (the stop's own) must be ended too.
        StopCase{"RequestBegunAfterTheFirstInterrupt",
                 [](TTestWorker& Worker) {
                     Worker.WaitFor([&] { return Worker.Terminated(); });
                     const int before = Worker.Interrupts();
                     Worker.WaitFor([&] { return Worker.Interrupts() > before; });
                 }},
        StopCase{"LongSleep", [](TTestWorker& Worker) { Worker.SleepUnlessTerminated(1h); }},
        StopCase{"AlreadyReturned", [](TTestWorker&) {}}),
    [](const ::testing::TestParamInfo<StopCase>& Info) { return std::string(Info.param.Name); });

TEST(WorkerThreadTest, AnErrorEscapingExecuteIsToldAndTheThreadStillEnds) {
    TTestWorker worker([](TTestWorker&) { throw std::runtime_error("the card went"); });
    worker.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return worker.Finished(); }));
    EXPECT_EQ(worker.Failure, "the card went");
    EXPECT_TRUE(worker.EndedOnItsThread);
    EXPECT_TRUE(worker.EndedAfterBody);
}

TEST(WorkerThreadTest, NeverStartedStopsAtOnce) {
    TTestWorker worker([](TTestWorker&) { FAIL() << "never started"; });
    worker.Terminate();
    EXPECT_TRUE(worker.Terminated());
    EXPECT_FALSE(worker.Finished());
    EXPECT_EQ(worker.Interrupts(), 1);
}

TEST(WorkerThreadTest, TerminateFromAnyThreadEndsTheSleep) {
    TTestWorker worker([](TTestWorker& Worker) { Worker.SleepUnlessTerminated(1h); });
    worker.Start();
    std::thread([&] { worker.Terminate(); }).join();
    EXPECT_TRUE(test::WaitUntil([&] { return worker.Finished(); }));
}

} // namespace
} // namespace pelto
