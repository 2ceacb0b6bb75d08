#include "net/http/HttpClient.h"
#include "tests/support/WaitUntil.h"

#include "tests/support/TestCertificate.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace pelto {
namespace {

using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
  protected:
    test::VendorServer FServer;
    THttpClient FHttp;

    std::string GetText(const std::string& Path) {
        TMemoryStream body;
        FHttp.URL = FServer.Url(Path);
        FHttp.RcvdStream = &body;
        FHttp.Get();
        FHttp.RcvdStream = nullptr;
        return body.Data();
    }
};

TEST_F(HttpClientTest, GetDeliversEveryByteToHandlerAndStream) {
    std::string seen;
    FHttp.OnDocData = [&](TObject* Sender, const char* Buffer, size_t Len) {
        EXPECT_EQ(Sender, &FHttp);
        seen.append(Buffer, Len);
    };
    const std::string body = GetText("/cit/Pelto6/Europe.cit");
    EXPECT_EQ(body.size(), 40011u);
    EXPECT_EQ(seen, body);
    EXPECT_EQ(FHttp.StatusCode(), 200);
}

TEST_F(HttpClientTest, HeadReportsHeaderLinesWithoutBody) {
    TMemoryStream body;
    std::vector<std::string> headers;
    FHttp.URL = FServer.Url("/current_versions.tmpl");
    FHttp.RcvdStream = &body;
    FHttp.OnHeaderEnd = [&](TObject*) { headers = FHttp.RcvdHeader(); };
    FHttp.Head();
    EXPECT_EQ(body.Size(), 0);
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(headers.front().rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Content-Length: 139"), headers.end());
    EXPECT_EQ(FServer.Requests(), std::vector<std::string>{"HEAD /current_versions.tmpl -"});
}

TEST_F(HttpClientTest, RangeIsSentOnceAndRefilledFromTheAnswer) {
    FHttp.ContentRangeBegin = "10";
    FHttp.ContentRangeEnd = "19";
    EXPECT_EQ(GetText("/cit/Pelto6/Europe.cit").size(), 10u);
    EXPECT_EQ(FHttp.StatusCode(), 206);
    EXPECT_EQ(FHttp.ContentRangeBegin, "10");
    EXPECT_EQ(FHttp.ContentRangeEnd, "19");

    // The next request carries no range of its own when the fields are emptied.
    FHttp.ContentRangeBegin.clear();
    FHttp.ContentRangeEnd.clear();
    EXPECT_EQ(GetText("/cit/Pelto6/Europe.cit").size(), 40011u);
    EXPECT_EQ(FServer.Requests(),
              (std::vector<std::string>{"GET /cit/Pelto6/Europe.cit bytes=10-19",
                                        "GET /cit/Pelto6/Europe.cit -"}));
}

TEST_F(HttpClientTest, HeaderEndSeesEveryResponseOfARedirectChain) {
    std::vector<int> statuses;
    std::vector<std::string> urls;
    FHttp.OnHeaderEnd = [&](TObject*) {
        statuses.push_back(FHttp.StatusCode());
        urls.push_back(FHttp.ResponseURL());
    };
    EXPECT_EQ(GetText("/redirect/2/current_versions.tmpl").size(), 139u);
    EXPECT_EQ(statuses, (std::vector<int>{302, 302, 200}));
    EXPECT_EQ(urls.back(), FServer.Url("/current_versions.tmpl"));
    EXPECT_EQ(urls.front(), FServer.Url("/redirect/2/current_versions.tmpl"));
}

TEST_F(HttpClientTest, FollowsFiveRedirectsButNotSix) {
    EXPECT_NO_THROW(GetText("/redirect/5/current_versions.tmpl"));
    EXPECT_THROW(GetText("/redirect/6/current_versions.tmpl"), EHttpError);
}

TEST_F(HttpClientTest, StatusesOf400AndAboveFailExcept401And407) {
    const struct {
        int Status;
        bool Fails;
    } cases[] = {{200, false}, {204, false}, {304, false}, {400, true}, {401, false}, {403, true},
                 {404, true},  {407, false}, {416, true},  {500, true}, {503, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Status);
        FServer.AddFault("/current_versions.tmpl", "times=1&status=" + std::to_string(c.Status));
        std::string body;
        if (c.Fails) {
            EXPECT_THROW(body = GetText("/current_versions.tmpl"), EHttpError);
        } else {
            EXPECT_NO_THROW(body = GetText("/current_versions.tmpl"));
            EXPECT_EQ(FHttp.StatusCode(), c.Status);
        }
        // A refused answer never reaches the receive stream.
        if (c.Fails) {
            EXPECT_EQ(body, "");
        }
    }
    EXPECT_THROW(GetText("/no/such/file"), EHttpError);
}

TEST_F(HttpClientTest, ACutConnectionFails) {
    FServer.AddFault("/cit/Pelto6/Europe.cit", "cut=1000");
    TMemoryStream body;
    FHttp.URL = FServer.Url("/cit/Pelto6/Europe.cit");
    FHttp.RcvdStream = &body;
    EXPECT_THROW(FHttp.Get(), EHttpError);
    EXPECT_LE(body.Size(), 1000);
}

TEST_F(HttpClientTest, SilenceLongerThanTheIdleTimeoutFails) {
    FHttp.IdleTimeout = 1s;
    for (const std::string options : {"stall_ms=4000", "stall_ms=4000&stall_after=5000"}) {
        SCOPED_TRACE(options);
        FServer.AddFault("/cit/Pelto6/Africa.cit", options + "&times=1");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(GetText("/cit/Pelto6/Africa.cit"), EHttpError);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms);
    }
    // A pause shorter than the timeout is no failure.
    FHttp.IdleTimeout = 3s;
    FServer.AddFault("/cit/Pelto6/Africa.cit", "stall_ms=500&stall_after=100&times=1");
    EXPECT_EQ(GetText("/cit/Pelto6/Africa.cit").size(), 40011u);
}

TEST_F(HttpClientTest, ARequestLongerThanTheTotalTimeoutFails) {
    // One byte every 200 ms keeps the idle limit quiet for the 28 s of the whole answer.
    FServer.AddFault("/current_versions.tmpl", "drip_ms=200&times=1");
    FHttp.TotalTimeout = 1s;
    EXPECT_THROW(GetText("/current_versions.tmpl"), EHttpError);
    // Within the limit nothing changes.
    EXPECT_EQ(GetText("/current_versions.tmpl").size(), 139u);
}

// A handler that refuses an answer ends the request before another byte is stored, also
// when the answer has no body at all.
TEST_F(HttpClientTest, AHandlerCanRefuseAnAnswer) {
    for (const std::string fault : {"status=304", "status=200"}) {
        SCOPED_TRACE(fault);
        FServer.AddFault("/current_versions.tmpl", fault + "&times=1");
        FHttp.OnHeaderEnd = [this](TObject*) { FHttp.Refuse("refused here"); };
        std::string body = "untouched";
        try {
            body = GetText("/current_versions.tmpl");
            ADD_FAILURE() << "not refused";
        } catch (const EHttpError& error) {
            EXPECT_STREQ(error.what(), "refused here");
        }
        EXPECT_EQ(body, "untouched");
    }
    FHttp.OnHeaderEnd = nullptr;

    size_t blocks = 0;
    FHttp.OnDocData = [&](TObject*, const char*, size_t) {
        if (++blocks == 1)
            FHttp.Refuse("enough");
    };
    TMemoryStream body;
    FHttp.URL = FServer.Url("/cit/Pelto6/Europe.cit");
    FHttp.RcvdStream = &body;
    EXPECT_THROW(FHttp.Get(), EHttpError);
    EXPECT_EQ(blocks, 1u);
    EXPECT_EQ(body.Size(), 0);
    // The next request starts unrefused.
    FHttp.OnDocData = nullptr;
    EXPECT_EQ(GetText("/current_versions.tmpl").size(), 139u);
}

TEST_F(HttpClientTest, AbortFromAnotherThreadEndsTheRequest) {
    FServer.AddFault("/cit/Pelto6/Africa.cit", "stall_ms=10000&times=1");
    std::thread aborter([&] {
        // Once the server has the request, the client waits inside the transfer.
        test::WaitUntil([&] { return !FServer.Requests().empty(); }, 60s, 1ms);
        FHttp.Abort();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(GetText("/cit/Pelto6/Africa.cit"), EHttpError);
    aborter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(FHttp.IsRequestInProgress());
}

TEST_F(HttpClientTest, AbortWithoutRequestChangesNothing) {
    FHttp.Abort();
    EXPECT_FALSE(FHttp.IsRequestInProgress());
    EXPECT_EQ(GetText("/current_versions.tmpl").size(), 139u);
}

TEST_F(HttpClientTest, ARefusingStreamEndsTheRequest) {
    TMemoryStream small(100);
    FHttp.URL = FServer.Url("/cit/Pelto6/Europe.cit");
    FHttp.RcvdStream = &small;
    EXPECT_THROW(FHttp.Get(), EHttpError);
    EXPECT_TRUE(small.Overflowed());
    EXPECT_EQ(small.Size(), 0);
}

TEST_F(HttpClientTest, OnlyWebAddressesAreFetched) {
    for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not a url"}) {
        FHttp.URL = url;
        EXPECT_THROW(FHttp.Get(), EHttpError) << url;
    }
    // Nor does a redirect lead elsewhere.
    FServer.AddFault("/current_versions.tmpl", "redirect=file:///etc/passwd");
    EXPECT_THROW(GetText("/current_versions.tmpl"), EHttpError);
}

TEST_F(HttpClientTest, ABadProxyPortIsAClearFailure) {
    FHttp.ProxyHost = "127.0.0.1";
    FHttp.ProxyPort = "80x";
    EXPECT_THROW(GetText("/current_versions.tmpl"), EHttpError);
}

// https is verified against the system's authorities, or the CA file when one is given;
// a server whose certificate neither vouches for is refused before any byte arrives.
TEST(HttpsTest, CertificatesAreVerified) {
    test::TestCertificate certificate;
    test::TestCertificate stranger;
    test::VendorServer server(certificate);
    const struct {
        std::string CaFile;
        bool Served;
    } cases[] = {{certificate.CertFile(), true}, {"", false}, {stranger.CertFile(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.CaFile);
        THttpClient http;
        TMemoryStream body;
        http.URL = server.TlsUrl("/current_versions.tmpl");
        http.CaFile = c.CaFile;
        http.RcvdStream = &body;
        if (c.Served) {
            EXPECT_NO_THROW(http.Get());
            EXPECT_EQ(body.Data().size(), 139u);
        } else {
            EXPECT_THROW(http.Get(), EHttpError);
            EXPECT_TRUE(body.Data().empty());
        }
    }
}

} // namespace
} // namespace pelto
