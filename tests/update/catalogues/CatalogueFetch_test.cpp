#include "tests/support/WaitUntil.h"
#include "update/catalogues/CatalogueFetch.h"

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
    TCatalogueCancel FCancel;
};

// Runs fetches of Urls on a thread of its own that obeys FCancel, within one deadline of
// Limit when one is given; true when every fetch succeeded.
std::future<bool> FetchOnWorker(const std::vector<std::string>& Urls, TCatalogueCancel& Cancel,
                                std::optional<std::chrono::milliseconds> Limit = std::nullopt) {
    return std::async(std::launch::async, [Urls, &Cancel, Limit] {
        SetCatalogueCancel(&Cancel);
        std::optional<TCatalogueDeadline> deadline;
        if (Limit)
            deadline.emplace(*Limit);
        bool all = true;
        for (const std::string& url : Urls) {
            std::string body;
            all = FetchCatalogue(url, body) && all;
        }
        return all;
    });
}

std::future<bool> FetchOnWorker(const std::string& Url, TCatalogueCancel& Cancel,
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
    std::string body;
    EXPECT_TRUE(FetchCatalogue(FServer.Url("/current_versions.tmpl"), body));
    EXPECT_EQ(body.size(), 139u);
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

TEST_F(CatalogueFetchTest, OtherThreadsAreNotAffected) {
    FCancel.Cancel();
    std::future<bool> cancelled = FetchOnWorker(FServer.Url("/current_versions.tmpl"), FCancel);
    std::string body;
    EXPECT_TRUE(FetchCatalogue(FServer.Url("/current_versions.tmpl"), body));
    EXPECT_FALSE(body.empty());
    EXPECT_FALSE(cancelled.get());
}

} // namespace
} // namespace pelto
