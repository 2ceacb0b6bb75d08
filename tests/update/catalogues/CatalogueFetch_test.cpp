#include "update/catalogues/CatalogueFetch.h"

#include "net/RequestCancel.h"
#include "net/ServerConfig.h"
#include "tests/support/WaitUntil.h"

#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pelto {
namespace {

using namespace std::chrono_literals;

class CatalogueFetchTest : public ::testing::Test {
  protected:
    test::VendorServer FServer;
    TRequestCancel FCancel;
};

// A refresh with FCancel as its cancel and Limit as its time, or the configured one.
TCatalogueFetch Refresh(TRequestCancel* Cancel,
                        std::optional<std::chrono::milliseconds> Limit = std::nullopt) {
    TCatalogueFetch fetch = CatalogueFetchFor(GetServerConfig(), Cancel);
    if (Limit)
        fetch.Deadline = std::chrono::steady_clock::now() + *Limit;
    return fetch;
}

// Runs the fetches of Urls of one refresh on a thread of its own; true when every fetch
// succeeded.
std::future<bool> FetchOnWorker(const std::vector<std::string>& Urls, TRequestCancel& Cancel,
                                std::optional<std::chrono::milliseconds> Limit = std::nullopt) {
    return std::async(std::launch::async, [Urls, &Cancel, Limit] {
        const TCatalogueFetch fetch = Refresh(&Cancel, Limit);
        bool all = true;
        for (const std::string& url : Urls)
            all = FetchCatalogue(fetch, url).Ok() && all;
        return all;
    });
}

std::future<bool> FetchOnWorker(const std::string& Url, TRequestCancel& Cancel,
                                std::optional<std::chrono::milliseconds> Limit = std::nullopt) {
    return FetchOnWorker(std::vector<std::string>{Url}, Cancel, Limit);
}

TEST_F(CatalogueFetchTest, CancelEndsAStalledFetchAndEveryLaterOne) {
    FServer.AddFault("/current_versions.tmpl", "stall_ms=60000");
    std::future<bool> stalled = FetchOnWorker(FServer.Url("/current_versions.tmpl"), FCancel);
    test::WaitUntil([&] { return !FServer.Requests().empty(); }, 5s);
    ASSERT_FALSE(FServer.Requests().empty());

    FCancel.Cancel();
    // Far less than the stall and the client's 30 s idle limit.
    ASSERT_EQ(stalled.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(stalled.get());

    FServer.Clear();
    EXPECT_FALSE(FetchOnWorker(FServer.Url("/current_versions.tmpl"), FCancel).get());
    EXPECT_TRUE(FServer.Requests().empty()); // nothing was sent after the cancel
}

// 139 bytes, one every 300 ms: the idle limit never fires, the whole would take 40 s.
constexpr const char* Drip = "drip_ms=300";

TEST_F(CatalogueFetchTest, ADrippingServerIsAbandonedAfterTheTimeLimit) {
    FServer.AddFault("/current_versions.tmpl", Drip);
    std::future<bool> dripping = FetchOnWorker(FServer.Url("/current_versions.tmpl"), FCancel, 1s);
    ASSERT_EQ(dripping.wait_for(30s), std::future_status::ready); // a safety net only
    EXPECT_FALSE(dripping.get());

    // A server that answers at once is well within it.
    FServer.Clear();
    const TResult<std::string> body =
        FetchCatalogue(Refresh(nullptr, 1s), FServer.Url("/current_versions.tmpl"));
    ASSERT_TRUE(body.Ok()) << body.Reason();
    EXPECT_EQ(body.Value().size(), 139u);
}

// Three dripping catalogues share one deadline: the refresh ends after it, not after three
// times it.
TEST_F(CatalogueFetchTest, OneDeadlineForAllFetchesOfARefresh) {
    FServer.AddFault("/*", Drip);
    const auto start = std::chrono::steady_clock::now();
    std::future<bool> refresh =
        FetchOnWorker({FServer.Url("/current_versions.tmpl"),
                       FServer.Url("/airspace/airspaces.txt"), FServer.Url("/files/lxfile.php")},
                      FCancel, 2s);
    ASSERT_EQ(refresh.wait_for(60s), std::future_status::ready); // a safety net only
    EXPECT_FALSE(refresh.get());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s); // one limit, not three
}

TEST_F(CatalogueFetchTest, CancelEndsADrippingFetchAtOnce) {
    FServer.AddFault("/current_versions.tmpl", Drip);
    std::future<bool> dripping = FetchOnWorker(FServer.Url("/current_versions.tmpl"), FCancel);
    test::WaitUntil([&] { return !FServer.Requests().empty(); }, 5s);
    ASSERT_FALSE(FServer.Requests().empty());

    FCancel.Cancel();
    // Far less than the drip and the time limit.
    ASSERT_EQ(dripping.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(dripping.get());
}

// The cancel and the deadline belong to the refresh they were given to, not to a thread.
TEST_F(CatalogueFetchTest, OtherRefreshesAreNotAffected) {
    FCancel.Cancel();
    const TCatalogueFetch cancelled = Refresh(&FCancel);
    const TCatalogueFetch late = Refresh(nullptr, 0ms);
    const TCatalogueFetch other = Refresh(nullptr);
    const std::string url = FServer.Url("/current_versions.tmpl");
    const TResult<std::string> first = FetchCatalogue(cancelled, url);
    const TResult<std::string> second = FetchCatalogue(late, url);
    const TResult<std::string> third = FetchCatalogue(other, url);
    ASSERT_FALSE(first.Ok());
    EXPECT_EQ(first.Code(), EFailure::Cancelled);
    ASSERT_FALSE(second.Ok());
    EXPECT_EQ(second.Code(), EFailure::TimedOut);
    ASSERT_TRUE(third.Ok()) << third.Reason();
    EXPECT_EQ(third.Value().size(), 139u);
    EXPECT_EQ(FServer.Requests(), std::vector<std::string>{"GET /current_versions.tmpl -"});
}

} // namespace
} // namespace pelto
