/*
 * Drives a progress tracker by hand, as an HTTP client would, and checks the figures its listeners
 * receive. The fixture's tests set the tracker's byte counts and clock directly, feed it blocks
 * through DownloadProgress and read back the recorded calls. The header tests send HEAD requests
 * to a test server and look at the length, redirect target and start time that DownloadStart took
 * from the answer. Clock readings and time left are in days, rates in bytes per second.
 */
#include "update/download/DownloadDummy.h"

#include "net/http/HttpClient.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace pelto {
namespace {

// A clock that plays back the given readings (days).
TDayClock Playback(std::deque<double>& Readings) {
    // The closure holds a reference, so the deque must outlive the clock's use and begin with at
    // least one reading. The last reading stays and repeats: {5.0} answers 5.0 on every call.
    return [&Readings] {
        const double value = Readings.front();
        if (Readings.size() > 1)
            Readings.pop_front();
        return value;
    };
}

struct ProgressCall {
    int Percent;
    double TimeLeft;
    double Rate;
};

class DownloadDummyTest : public ::testing::Test {
  protected:
    DownloadDummyTest() {
        // The tracker gets the address of the vector itself, so the listener added below is
        // reached too.
        FTracker.OnProgressList = &FProgress;
        FProgress.push_back([this](TObject* Sender, uint8_t Percent, double TimeLeft, double Rate) {
            EXPECT_EQ(Sender, &FTracker);
            FCalls.push_back({Percent, TimeLeft, Rate});
        });
    }
    TDownloadDummy FTracker;
    std::vector<TOnProgressEvent> FProgress;
    std::vector<ProgressCall> FCalls;
};

// One second as a fraction of a day, the unit of the clock.
constexpr double Second = 1.0 / 86400;

TEST_F(DownloadDummyTest, RateTimeLeftAndPercentOfAResumedTransfer) {
    // The 500 bytes from before count towards percent and what is missing, but not towards the
    // speed: after the first block 600 of 1000 are there, which is 60 percent, and 400 are
    // missing.
    FTracker.FBytesStart = 500;
    FTracker.FBytesTotal = 1000;
    FTracker.FStart = 10.0;
    // Each block reads the clock three times: T, the new FLast, and the time-left reading.
    std::deque<double> clock = {10.0 + 1 * Second, 10.0 + 1 * Second, 10.0 + 1 * Second,
                                10.0 + 3 * Second, 10.0 + 3 * Second, 10.0 + 3 * Second};
    FTracker.Now = Playback(clock);
    FTracker.DownloadProgress(nullptr, nullptr, 100);
    FTracker.DownloadProgress(nullptr, nullptr, 100);
    ASSERT_EQ(FCalls.size(), 2u);
    // First block: nothing received before it, so the rate is 0.
    EXPECT_EQ(FCalls[0].Percent, 60);
    EXPECT_DOUBLE_EQ(FCalls[0].Rate, 0);
    EXPECT_NEAR(FCalls[0].TimeLeft, 1 * Second * 400 / 100, 1e-12);
    // Second block: 100 bytes in 3 seconds before it; 300 bytes missing after 200 in 3 s.
    EXPECT_EQ(FCalls[1].Percent, 70);
    // The rate leaves out the block being reported while the time left includes it, so the 300
    // missing bytes take 4.5 s at 200 bytes in 3 s.
    EXPECT_NEAR(FCalls[1].Rate, 100.0 / 3, 1e-6);
    EXPECT_NEAR(FCalls[1].TimeLeft, 3 * Second * 300 / 200, 1e-12);
    // Counts this transfer alone, without the 500 bytes it started from.
    EXPECT_EQ(FTracker.FBytesDownloaded, 200);
}

TEST_F(DownloadDummyTest, EqualClockReadingsAreNudged) {
    FTracker.FBytesTotal = 1000;
    std::deque<double> clock = {5.0};
    FTracker.Now = Playback(clock);
    FTracker.DownloadProgress(nullptr, nullptr, 10);
    FTracker.DownloadProgress(nullptr, nullptr, 10);
    // Without a header FStart is the first block's time; the nudge keeps the rate finite.
    EXPECT_DOUBLE_EQ(FTracker.FStart, 5.0);
    // Both blocks read 5.0, which would make the elapsed time zero. ClockNudge days take its
    // place, and the first block's 10 bytes are divided by that many seconds.
    EXPECT_NEAR(FCalls[1].Rate, 10 / (TDownloadDummy::ClockNudge * 86400), 1e-3);
}

TEST_F(DownloadDummyTest, PercentNeverLeavesItsRange) {
    // A total of 0 leaves nothing to divide by, and 100 bytes of an announced 50 would make 200
    // percent, which still fits a uint8_t.
    for (const int64_t total : {int64_t{0}, int64_t{50}}) {
        SCOPED_TRACE(total);
        FCalls.clear();
        // Both rounds share the tracker, which adds up its blocks, so the count has to start over.
        FTracker.FBytesDownloaded = 0;
        FTracker.FBytesTotal = total;
        FTracker.DownloadProgress(nullptr, nullptr, 100);
        ASSERT_EQ(FCalls.size(), 1u);
        EXPECT_LE(FCalls[0].Percent, 100);
    }
}

TEST_F(DownloadDummyTest, EndAndExceptionClearTheCountsAndTellTheListeners) {
    std::vector<bool> ends;
    // The null entry comes first: the listener behind it is told only if nulls are skipped.
    std::vector<TOnEndEvent> endList = {nullptr, [&](TObject* Sender, bool Success) {
                                            EXPECT_EQ(Sender, &FTracker);
                                            ends.push_back(Success);
                                        }};
    std::vector<std::string> errors;
    std::vector<TExceptionEvent> errorList = {
        [&](TObject*, const std::exception& E) { errors.push_back(E.what()); }};
    FTracker.OnEndList = &endList;
    FTracker.OnExceptionList = &errorList;
    FTracker.FBytesDownloaded = 7;
    // The end listeners receive this value as Success.
    FTracker.FResult = true;
    FTracker.DownloadEnd(nullptr);
    EXPECT_EQ(FTracker.FBytesDownloaded, 0);
    EXPECT_EQ(FTracker.FBytesTotal, 0);
    EXPECT_EQ(ends, std::vector<bool>{true});
    FTracker.DownloadException(nullptr, std::runtime_error("lost"));
    EXPECT_EQ(errors, std::vector<std::string>{"lost"});
}

TEST(DownloadDummyHeaderTest, LengthAndRedirectTargetFromRealAnswers) {
    test::VendorServer server;
    THttpClient http;
    // Total and NewUrl describe the resource a redirect leads to; NewUrl is empty without one. The
    // relative target is resolved against /a/b/, so its two steps up end at the server's root.
    const struct {
        const char* Path;
        std::string Fault;
        int64_t Total;
        std::string NewUrl;
    } cases[] = {
        {"/current_versions.tmpl", "", 139, ""},
        {"/current_versions.tmpl", "no_length=1&times=1", TDownloadDummy::UnknownLength, ""},
        {"/redirect/1/current_versions.tmpl", "", 139, server.Url("/current_versions.tmpl")},
        {"/a/b/x", "redirect=../../current_versions.tmpl&times=1", 139,
         server.Url("/current_versions.tmpl")},
        {"/x", "redirect=" + test::UrlEncode(server.Url("/feed/")) + "&times=1",
         static_cast<int64_t>(std::filesystem::file_size(test::VendorServer::DemoContentFolder() +
                                                         "/feed/index.xml")),
         server.Url("/feed/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        if (!c.Fault.empty())
            server.AddFault(c.Path, c.Fault);
        TDownloadDummy tracker;
        http.URL = server.Url(c.Path);
        // The handler refers to this round's tracker, which dies with the round, so it must be
        // replaced before the client is used again.
        http.OnHeaderEnd = [&](TObject* Sender) { tracker.DownloadStart(Sender); };
        http.Head();
        EXPECT_EQ(tracker.FBytesTotal, c.Total);
        EXPECT_EQ(tracker.FNewURL, c.NewUrl);
        EXPECT_GT(tracker.FStart, 0);
    }
}

TEST(DownloadDummyHeaderTest, ASenderThatIsNoClientOnlyStartsTheClock) {
    TDownloadDummy tracker;
    tracker.DownloadStart(&tracker);
    EXPECT_GT(tracker.FStart, 0);
    EXPECT_EQ(tracker.FBytesTotal, TDownloadDummy::UnknownLength);
}

} // namespace
} // namespace pelto
