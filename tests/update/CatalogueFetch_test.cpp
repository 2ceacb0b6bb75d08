#include "update/CatalogueFetch.h"

#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace pelto {
namespace {

using namespace std::chrono_literals;

class CatalogueFetchTest : public ::testing::Test {
  protected:
    test::VendorServer FServer;
    TCatalogueCancel FCancel;
};

// Runs one fetch of Url on a thread of its own that obeys FCancel.
std::future<bool> FetchOnWorker(const std::string& Url, TCatalogueCancel& Cancel) {
    return std::async(std::launch::async, [Url, &Cancel] {
        SetCatalogueCancel(&Cancel);
        std::string body;
        return FetchCatalogue(Url, body);
    });
}

TEST_F(CatalogueFetchTest, CancelEndsAStalledFetchAndEveryLaterOne) {
    FServer.AddFault("/current_versions.tmpl", "stall_ms=60000");
    std::future<bool> stalled = FetchOnWorker(FServer.Url("/current_versions.tmpl"), FCancel);
    for (int i = 0; i < 250 && FServer.Requests().empty(); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(FServer.Requests().empty());

    FCancel.Cancel();
    // Far less than the stall and the client's 30 s idle limit.
    ASSERT_EQ(stalled.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(stalled.get());

    FServer.Clear();
    EXPECT_FALSE(FetchOnWorker(FServer.Url("/current_versions.tmpl"), FCancel).get());
    EXPECT_TRUE(FServer.Requests().empty()); // nothing was sent after the cancel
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
