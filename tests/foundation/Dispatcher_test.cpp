#include "foundation/Dispatcher.h"
#include "tests/support/DispatcherThread.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(DispatcherTest, CheckSynchronizeElsewhereDoesNothing) {
    test::DispatcherThread ui;
    EXPECT_FALSE(CheckSynchronize(0));
}

} // namespace
} // namespace pelto
