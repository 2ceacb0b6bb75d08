#include "foundation/Dispatcher.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace pelto {
namespace {

TEST(DispatcherTest, WithoutDispatcherRunsInPlace) {
    std::thread::id ranOn;
    Synchronize([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(DispatcherTest, ExceptionsReachTheCaller) {
    test::DispatcherThread ui;
    EXPECT_THROW(Synchronize([] { throw std::runtime_error("boom"); }), std::runtime_error);
    // The dispatcher keeps serving afterwards.
    int value = 0;
    Synchronize([&] { value = 1; });
    EXPECT_EQ(value, 1);
}

TEST(DispatcherTest, ManyThreadsHandOverConcurrently) {
    test::DispatcherThread ui;
    int counter = 0; // touched only on the dispatcher thread
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                Synchronize([&] { ++counter; });
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(counter, 2000);
}

TEST(DispatcherTest, WaitOnTheDispatcherThreadServesHandOvers) {
    // The dispatcher thread waits for a worker that itself waits for a hand-over: without
    // CheckSynchronize the two would wait for each other for ever.
    test::DispatcherThread ui;
    std::atomic<bool> workerDone{false};
    bool servedInside = false;
    ui.RunAndWait([&] {
        std::thread worker([&] {
            Synchronize([&] { servedInside = ui.IsDispatcherThread(); });
            workerDone = true;
        });
        while (!workerDone)
            CheckSynchronize(10);
        worker.join();
    });
    EXPECT_TRUE(servedInside);
}

TEST(DispatcherTest, WaitingHandOverServesTheOnesQueuedBehindIt) {
    // Two hand-overs queue up while the dispatcher thread is busy: the first waits for the
    // worker that sent the second (as a destructor run on that thread waits for its loop).
    test::DispatcherThread ui;
    std::promise<void> release;
    ui.Post([gate = release.get_future().share()] { gate.wait(); });
    std::atomic<bool> workerDone{false};
    std::thread waiter([&] {
        Synchronize([&] {
            while (!workerDone)
                CheckSynchronize(10);
        });
    });
    // The waiter queues first, then the worker, both behind the busy task.
    const bool waiterQueued = test::WaitUntil([&] { return ui.Posted() >= 2; });
    std::thread worker([&] {
        Synchronize([] {});
        workerDone = true;
    });
    const bool workerQueued = test::WaitUntil([&] { return ui.Posted() >= 3; });
    release.set_value();
    EXPECT_TRUE(waiterQueued && workerQueued);
    auto both = std::async(std::launch::async, [&] {
        waiter.join();
        worker.join();
    });
    if (both.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the two hand-overs wait for each other";
        std::abort();
    }
}

// A dispatcher thread that only serves through CheckSynchronize, as one does while it
// waits for a worker to end; Post records whether the hand-over it announces had already
// run, after which its owner could have ended and freed the dispatcher.
class WaitingDispatcher : public IDispatcher {
  public:
    WaitingDispatcher() : FThread([this] { Serve(); }) { SetDispatcher(this); }
    ~WaitingDispatcher() override {
        SetDispatcher(nullptr);
        FStop = true;
        FThread.join();
    }
    bool IsDispatcherThread() const override {
        return std::this_thread::get_id() == FThread.get_id();
    }
    void Post(std::function<void()>) override {
        if (TaskRan.load())
            ++LatePosts;
    }

    std::atomic<bool> TaskRan{false};
    std::atomic<int> LatePosts{0};

  private:
    void Serve() {
        while (!FStop)
            CheckSynchronize(1);
    }

    std::atomic<bool> FStop{false};
    std::thread FThread;
};

TEST(DispatcherTest, WorkerIsDoneWithTheDispatcherBeforeItsHandOverRuns) {
    WaitingDispatcher ui;
    for (int i = 0; i < 3000; ++i) {
        ui.TaskRan = false;
        Synchronize([&] { ui.TaskRan = true; });
    }
    EXPECT_EQ(ui.LatePosts.load(), 0);
}

// A dispatcher whose owner removes it while a worker is about to hand over (the worker has
// read it, then waits inside IsDispatcherThread). The worker must not post to it afterwards:
// the owner may free it as soon as it is removed.
class RemovedWhileHandingOver : public IDispatcher {
  public:
    bool IsDispatcherThread() const override {
        std::unique_lock guard(FLock);
        FRead = true;
        FChanged.notify_all();
        FChanged.wait(guard, [this] { return FRemoved; });
        return false;
    }
    void Post(std::function<void()>) override { PostedAfterRemoval = FRemoved; }
    void WaitUntilRead() {
        std::unique_lock guard(FLock);
        FChanged.wait(guard, [this] { return FRead; });
    }
    void MarkRemoved() {
        std::lock_guard guard(FLock);
        FRemoved = true;
        FChanged.notify_all();
    }
    std::atomic<bool> PostedAfterRemoval{false};

  private:
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    mutable bool FRead = false;
    bool FRemoved = false;
};

TEST(DispatcherTest, NoPostToADispatcherRemovedMeanwhile) {
    RemovedWhileHandingOver ui;
    SetDispatcher(&ui);
    std::atomic<bool> ran{false};
    std::thread worker([&] { Synchronize([&] { ran = true; }); });
    ui.WaitUntilRead();
    SetDispatcher(nullptr);
    ui.MarkRemoved();
    worker.join();
    EXPECT_FALSE(ui.PostedAfterRemoval.load());
    // With no dispatcher left the hand-over runs in place, as it would have from the start.
    EXPECT_TRUE(ran.load());
}

TEST(DispatcherTest, CheckSynchronizeElsewhereDoesNothing) {
    test::DispatcherThread ui;
    EXPECT_FALSE(CheckSynchronize(0));
}

} // namespace
} // namespace pelto
