#include "foundation/platform/WakeEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/eventfd.h>
#include <unistd.h>
#endif

namespace pelto {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A source of notices of the test's own, as a monitor hands one out: an eventfd that stays
// readable once written, or a manual-reset event that stays signalled once set.
class TNoticeSource {
  public:
#if defined(_WIN32)
    TNoticeSource() : FHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~TNoticeSource() {
        CloseHandle(FHandle);
    }
    void Mark() {
        SetEvent(FHandle);
    }
    platform::TWaitObject Object() const {
        return platform::TWaitObject::OfHandle(FHandle);
    }

  private:
    HANDLE FHandle;
#else
    TNoticeSource() : FFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~TNoticeSource() {
        ::close(FFd);
    }
    void Mark() {
        const uint64_t one = 1;
        ASSERT_EQ(::write(FFd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
    platform::TWaitObject Object() const {
        return {FFd, platform::TWaitObject::Readable};
    }

  private:
    int FFd;
#endif
    TNoticeSource(const TNoticeSource&) = delete;
    TNoticeSource& operator=(const TNoticeSource&) = delete;
};

TEST(WakeEventTest, ASignalFromAnotherThreadEndsTheWait) {
    TWakeEvent wake;
    TNoticeSource notices;
    std::thread signaller([&] { wake.Signal(); });
    // No limit: only the signal can end it.
    EXPECT_FALSE(wake.Wait(-1, notices.Object()));
    signaller.join();
}

// The loop must learn of a notice even when a signal came at the same time, and the signal
// is used up by that wait, not left to end the next one early.
TEST(WakeEventTest, AMarkedSourceIsReportedAndTheSignalUsedUp) {
    const struct {
        const char* Name;
        bool Signal;
        bool Mark;
        bool Reported;
    } cases[] = {
        {"the source alone", false, true, true},
        {"signal and source", true, true, true},
        {"the signal alone", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWakeEvent wake;
        TNoticeSource notices;
        if (c.Signal)
            wake.Signal();
        if (c.Mark)
            notices.Mark();
        EXPECT_EQ(wake.Wait(10000, notices.Object()), c.Reported);
        // Nothing is left: a wait without the source runs to its limit.
        const auto start = Clock::now();
        EXPECT_FALSE(wake.Wait(100));
        EXPECT_GE(Clock::now() - start, milliseconds(90));
    }
}

TEST(WakeEventTest, NothingMarkedRunsToTheLimit) {
    TWakeEvent wake;
    TNoticeSource notices;
    const auto start = Clock::now();
    EXPECT_FALSE(wake.Wait(100, notices.Object()));
    EXPECT_GE(Clock::now() - start, milliseconds(90));
    // An invalid wait object is no source.
    EXPECT_FALSE(wake.Wait(0, platform::TWaitObject{}));
}

} // namespace
} // namespace pelto
