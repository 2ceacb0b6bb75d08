#include "net/FetchText.h"

#include "net/RequestCancel.h"
#include "tests/support/LocalPort.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace pelto {
namespace {

using namespace std::chrono_literals;

// The demo's version list: 139 bytes.
constexpr const char* List = "/current_versions.tmpl";

TTextRequest Request(const std::string& Url, std::chrono::milliseconds Limit = 10s,
                     size_t SizeLimit = 4096) {
    return TTextRequest{Url, Limit, SizeLimit, {}, nullptr};
}

TEST(FetchText, AWholeAnswerArrivesWithItsHeader) {
    test::VendorServer server;
    const TResult<TFetchedText> text = FetchText(Request(server.Url(List)));
    ASSERT_TRUE(text.Ok()) << text.Reason();
    EXPECT_EQ(text.Value().Body.size(), 139u);
    EXPECT_EQ(text.Value().Status, 200);
    EXPECT_EQ(text.Value().Url, server.Url(List));
    EXPECT_FALSE(text.Value().Header.empty());
}

// Each way a fetch fails, with the code a caller acts on and a reason for the log.
TEST(FetchText, EachFailureSaysWhy) {
    test::VendorServer server;
    const struct {
        const char* Name;
        const char* Fault; // nullptr: none
        std::chrono::milliseconds Limit;
        size_t SizeLimit;
        EFailure Code;
        const char* Reason;
    } cases[] = {
        {"missing", "status=404", 10s, 4096, EFailure::NotFound, "HTTP status 404"},
        {"server error", "status=502", 10s, 4096, EFailure::Server, "HTTP status 502"},
        // The client hands a login's demand back as it came; its page was not asked for.
        {"login demand", "status=401&body=current_version_pelto", 10s, 4096, EFailure::Server,
         "HTTP status 401"},
        {"too large", nullptr, 10s, 100, EFailure::BadData, "larger than 100 bytes"},
        {"dripping", "drip_ms=300", 1s, 4096, EFailure::TimedOut, ""},
        {"cut short", "cut=30", 10s, 4096, EFailure::Network, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        server.Clear();
        if (c.Fault)
            server.AddFault(List, c.Fault);
        const TResult<TFetchedText> text =
            FetchText(Request(server.Url(List), c.Limit, c.SizeLimit));
        ASSERT_FALSE(text.Ok());
        EXPECT_EQ(text.Code(), c.Code) << text.Reason();
        EXPECT_NE(text.Reason().find(c.Reason), std::string::npos) << text.Reason();
    }
}

TEST(FetchText, NoServerIsANetworkFailure) {
    const TResult<TFetchedText> text =
        FetchText(Request("http://127.0.0.1:" + std::to_string(test::FreePort()) + List));
    ASSERT_FALSE(text.Ok());
    EXPECT_EQ(text.Code(), EFailure::Network);
    EXPECT_FALSE(text.Reason().empty());
}

// The cancel ends a fetch that waits on a stalled server at once, and every later one
// before it sends anything.
TEST(FetchText, TheCancelEndsItsFetchesAtOnce) {
    test::VendorServer server;
    server.AddFault(List, "stall_ms=60000");
    TRequestCancel cancel;
    TTextRequest request = Request(server.Url(List), 120s);
    request.Cancel = &cancel;
    std::future<TResult<TFetchedText>> stalled =
        std::async(std::launch::async, [&request] { return FetchText(request); });
    test::WaitUntil([&] { return !server.Requests().empty(); }, 5s);
    ASSERT_FALSE(server.Requests().empty());

    cancel.Cancel();
    ASSERT_EQ(stalled.wait_for(10s), std::future_status::ready); // far less than the stall
    const TResult<TFetchedText> text = stalled.get();
    ASSERT_FALSE(text.Ok());
    EXPECT_EQ(text.Code(), EFailure::Cancelled);

    server.Clear();
    const TResult<TFetchedText> later = FetchText(request);
    ASSERT_FALSE(later.Ok());
    EXPECT_EQ(later.Code(), EFailure::Cancelled);
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
} // namespace pelto
