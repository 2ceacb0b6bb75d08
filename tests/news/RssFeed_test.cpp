#include "news/RssFeed.h"
#include "news/RssParse.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/MissingTool.h"
#include "tests/support/Nginx.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace pelto {
namespace {

using namespace std::chrono_literals;

// The declaration goes in front of everything else because XML allows it only at the very start of
// a document.
std::string Feed(const std::string& Items, const std::string& Declaration = "") {
    return Declaration + "<rss version=\"2.0\"><channel><title>News</title>" + Items +
           "</channel></rss>";
}

// The description is derived from the title, and Expect derives it the same way, so a case needs
// to spell out only what it varies. Name sets the element's own tag, for the cases on upper and
// lower case.
std::string Item(const std::string& Title, const std::string& Date = "Sat, 01 Jun 2024",
                 const std::string& Link = "https://example.org/a",
                 const std::string& Name = "item") {
    return "<" + Name + "><title>" + Title + "</title><link>" + Link + "</link><pubDate>" + Date +
           "</pubDate><description>About " + Title + "</description></" + Name + ">";
}

// One row of the parser's table; Name appears in the failure trace.
struct ParseCase {
    const char* Name;
    std::string Data;
    // Two kinds of nothing are kept apart: nullopt means the text could not be read as XML, while
    // an empty list means it was read but holds no items in an rss channel.
    std::optional<TRssItems> Expected;
};

// Keep the defaults equal to those of Item. The default date has exactly 16 characters, the length
// to which a longer date is cut when a blank follows, so it is also the result for "Sat, 01 Jun
// 2024 10:00:00 +0000".
TRssItem Expect(const std::string& Title, const std::string& Date = "Sat, 01 Jun 2024",
                const std::string& Link = "https://example.org/a") {
    // The braces fill the item in the order date, title, link, description, which is not the order
    // of this function's parameters.
    return {Date, Title, Link, "About " + Title};
}

// Works for ASCII only: each character becomes its own byte followed by a zero byte, so "A" gives
// 41 00. The leading FF FE is the byte order mark for little-endian UTF-16.
std::string Utf16LE(const std::string& Ascii) {
    std::string out = "\xFF\xFE";
    for (char c : Ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(RssParse, TableOfFeeds) {
    // In the date cases, "2024-06-01T10:00:00Z" has a colon as its 17th character and stays whole,
    // while "Sób, 01 Jun 2024" takes 17 bytes but 16 characters. In the control character case, a
    // character of two or three bytes, such as C2 9B or E2 80 AE, becomes a single dot. That
    // literal is split before "31m" because a hex escape would otherwise take in the digits that
    // follow it.
    const ParseCase cases[] = {
        {"five items in feed order",
         Feed(Item("One") + Item("Two") + Item("Three") + Item("Four") + Item("Five")),
         TRssItems{Expect("One"), Expect("Two"), Expect("Three"), Expect("Four"), Expect("Five")}},
        {"one item", Feed(Item("Only")), TRssItems{Expect("Only")}},
        {"date with time and zone keeps weekday, day, month and year",
         Feed(Item("T", "Sat, 01 Jun 2024 10:00:00 +0000")), TRssItems{Expect("T")}},
        {"date of exactly 16 characters unchanged", Feed(Item("T", "Sat, 01 Jun 2024")),
         TRssItems{Expect("T", "Sat, 01 Jun 2024")}},
        {"17th character not a blank: unchanged", Feed(Item("T", "2024-06-01T10:00:00Z")),
         TRssItems{Expect("T", "2024-06-01T10:00:00Z")}},
        {"characters, not bytes, are counted", Feed(Item("T", "Sób, 01 Jun 2024 10:00")),
         TRssItems{Expect("T", "Sób, 01 Jun 2024")}},
        {"Item and ITEM count as items",
         Feed(Item("A", "D", "L", "Item") + Item("B", "D", "L", "ITEM")),
         TRssItems{Expect("A", "D", "L"), Expect("B", "D", "L")}},
        {"other children of the channel are skipped",
         Feed("<items><title>x</title></items>" + Item("A") + "<image/>"), TRssItems{Expect("A")}},
        {"missing link and date are empty",
         Feed("<item><title>No link</title><description>About No link</description></item>"),
         TRssItems{TRssItem{"", "No link", "", "About No link"}}},
        {"element names other than the item's are exact",
         Feed("<item><Title>x</Title><link>L</link></item>"), TRssItems{TRssItem{"", "", "L", ""}}},
        {"CDATA and entities",
         Feed("<item><title><![CDATA[A & B]]></title><link>a?b=1&amp;c=2</link></item>"),
         TRssItems{TRssItem{"", "A & B", "a?b=1&c=2", ""}}},
        {"a blog's feed with namespaces, CDATA and extra elements",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
         "xmlns:atom=\"http://www.w3.org/2005/Atom\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n"
         "<atom:link href=\"https://example.org/feed/\" rel=\"self\"/>\n<item>\n"
         "<title>Winter service</title>\n<link>https://example.org/winter/</link>\n"
         "<dc:creator><![CDATA[anna]]></dc:creator>\n"
         "<pubDate>Mon, 04 Nov 2024 07:15:02 +0000</pubDate>\n<category>News</category>\n"
         "<guid isPermaLink=\"false\">?p=12</guid>\n"
         "<description><![CDATA[<p>Send your Pelto in.</p>]]></description>\n</item>\n"
         "</channel>\n</rss>\n",
         TRssItems{TRssItem{"Mon, 04 Nov 2024", "Winter service", "https://example.org/winter/",
                            "<p>Send your Pelto in.</p>"}}},
        {"control characters of every kind become dots, layout breaks blanks",
         Feed("<item><title>Alert\x1B[2J\x07 \xC2\x9B"
              "31m\xE2\x80\xAEtxt.exe</title>"
              "<link>https://example.org/\x1B]8;;x</link><pubDate>Sat,\n 01 Jun\t2024</pubDate>"
              "<description>two\r\nlines</description></item>"),
         TRssItems{TRssItem{"Sat,  01 Jun 2024", "Alert.[2J. .31m.txt.exe",
                            "https://example.org/.]8;;x", "two lines"}}},
        {"not XML", "<html><body>Not found", std::nullopt},
        {"empty body", "", std::nullopt},
        {"no channel", "<rss version=\"2.0\">" + Item("A") + "</rss>", TRssItems{}},
        {"top element not rss", "<feed><channel>" + Item("A") + "</channel></feed>", TRssItems{}},
        {"UTF-16 with byte order mark",
         Utf16LE(Feed(Item("Wide"), "<?xml version=\"1.0\" encoding=\"UTF-16\"?>")),
         TRssItems{Expect("Wide")}},
        {"declared Latin-1",
         Feed(Item("Caf\xE9"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
         TRssItems{Expect("Caf\xC3\xA9")}},
    };
    for (const ParseCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const std::optional<TRssItems> items = ParseRssFeed(test.Data);
        // Compared before the items are touched: a case expecting nullopt has no list to look
        // into, and the continue below ends it.
        ASSERT_EQ(items.has_value(), test.Expected.has_value());
        if (!items)
            continue;
        // Has to stop the test on a mismatch, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(items->size(), test.Expected->size());
        for (size_t i = 0; i < items->size(); ++i) {
            EXPECT_EQ((*items)[i].PubDate, (*test.Expected)[i].PubDate);
            EXPECT_EQ((*items)[i].Title, (*test.Expected)[i].Title);
            EXPECT_EQ((*items)[i].Link, (*test.Expected)[i].Link);
            EXPECT_EQ((*items)[i].Description, (*test.Expected)[i].Description);
        }
    }
}

// A deeply nested document neither crashes the parser nor yields anything.
TEST(RssParse, DeepNestingIsHarmless) {
    // The 200000 tags are never closed, so the channel's end tag does not match. The parser may
    // refuse the text or return an empty list; both pass, and an overflowing stack would end the
    // test run.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    const std::optional<TRssItems> items = ParseRssFeed(Feed(deep));
    if (items) {
        EXPECT_TRUE(items->empty());
    }
}

// What a fetch delivered, as seen on the dispatcher thread.
class Receiver {
  public:
    // The callback keeps a pointer to this Receiver, so the Receiver must outlive the request. The
    // tests declare it first, which destroys it last.
    TRssCallback Callback() {
        return [this](TObject* Sender, const TRssItems& Items) {
            std::lock_guard guard(FLock);
            FSender = Sender;
            FItems = Items;
            // Noted inside the callback, because only there is the delivering thread the current
            // one.
            FOnDispatcher = FDispatcher.IsDispatcherThread();
            FWake.notify_all();
        };
    }
    // Waits for the worker's end (which follows the delivery), with a safety net.
    std::optional<TRssItems> Wait(const TRssRequest& Request) {
        // The lock is held except during wait_for, which releases it so that the callback can
        // store its items. A delivery wakes the wait early, but a worker that ends with nothing
        // wakes no one, hence the check of Done every 20 ms. 3000 rounds make about 60 seconds at
        // most.
        std::unique_lock guard(FLock);
        for (int i = 0; i < 3000 && !Request.Done(); ++i)
            FWake.wait_for(guard, 20ms);
        EXPECT_TRUE(Request.Done());
        // No delivery is a valid outcome, so sender and thread are checked only when items came.
        if (FItems) {
            EXPECT_EQ(FSender, nullptr);
            EXPECT_TRUE(FOnDispatcher);
        }
        return FItems;
    }

  private:
    test::DispatcherThread FDispatcher;
    std::mutex FLock;
    std::condition_variable FWake;
    std::optional<TRssItems> FItems;
    // Starts as a pointer that is not null, so that the check for nullptr in Wait passes only if
    // the callback really stored one.
    TObject* FSender = reinterpret_cast<TObject*>(1);
    bool FOnDispatcher = false;
};

class RssFetch : public test::TempDataFolderTest {};

// The demo server's feed arrives at "/feed/" of the configured web server.
TEST_F(RssFetch, DemoFeedFromTheConfiguredServer) {
    test::VendorServer server;
    // Must come before RssFeedUrl is asked, which then gives this server's address.
    server.UseAsVendor();
    EXPECT_EQ(RssFeedUrl(), server.Url("/feed/"));
    Receiver receiver;
    const auto request = GetRSSFeed(RssFeedUrl(), receiver.Callback(), 10ms);
    const std::optional<TRssItems> items = receiver.Wait(*request);
    ASSERT_TRUE(items.has_value());
    // Stops the test on a short list, because the next line reads the first item.
    ASSERT_GE(items->size(), 3u);
    EXPECT_FALSE((*items)[0].Title.empty());
    EXPECT_EQ(server.Requests().size(), 1u);
}

// The same feed as nginx serves it: the folder's index file, as text/xml.
TEST_F(RssFetch, DemoFeedFromNginx) {
    if (!test::Nginx::Installed())
        PELTO_SKIP_MISSING_TOOL() << "nginx is not installed";
    const test::Nginx server(test::VendorServer::DemoContentFolder());
    Receiver receiver;
    const auto request = GetRSSFeed(server.Url("/feed/"), receiver.Callback(), 10ms);
    const std::optional<TRssItems> items = receiver.Wait(*request);
    ASSERT_TRUE(items.has_value());
    ASSERT_GE(items->size(), 3u);
    EXPECT_EQ((*items)[0].Title, "Soarix 6.12 released");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Status, 200);
}

// Two failed answers, then the feed: three requests, the items arrive.
TEST_F(RssFetch, ThirdAttemptSucceeds) {
    test::VendorServer server;
    // The fault covers the first two answers only; the third is the real feed.
    server.AddFault("/feed/", "status=503&times=2");
    Receiver receiver;
    const auto request = GetRSSFeed(server.Url("/feed/"), receiver.Callback(), 10ms);
    const std::optional<TRssItems> items = receiver.Wait(*request);
    ASSERT_TRUE(items.has_value());
    EXPECT_FALSE(items->empty());
    EXPECT_EQ(server.Requests().size(), 3u);
}

// Three failures end the fetch silently; there is no fourth request.
TEST_F(RssFetch, ThreeFailuresCallNothing) {
    test::VendorServer server;
    // Without a times value the fault stays for every request, so the count of three below is the
    // fetch's own limit and not the server's.
    server.AddFault("/feed/", "status=500");
    Receiver receiver;
    const auto request = GetRSSFeed(server.Url("/feed/"), receiver.Callback(), 10ms);
    EXPECT_FALSE(receiver.Wait(*request).has_value());
    EXPECT_EQ(server.Requests().size(), 3u);
}

// A login's demand is no feed, even when its page is one: nothing is called.
TEST_F(RssFetch, ALoginDemandIsNoFeed) {
    EnableLog();
    test::VendorServer server;
    for (const char* status : {"401", "407"}) {
        SCOPED_TRACE(status);
        server.Clear();
        server.AddFault("/feed/", std::string("status=") + status + "&type=application/rss%2Bxml" +
                                      "&body=" + test::UrlEncode(Feed(Item("Sign in"))));
        Receiver receiver;
        const auto request = GetRSSFeed(server.Url("/feed/"), receiver.Callback(), 10ms);
        EXPECT_FALSE(receiver.Wait(*request).has_value());
        EXPECT_EQ(server.Requests().size(), 3u);
        EXPECT_NE(LogText().find(std::string("News feed not fetched: HTTP status ") + status),
                  std::string::npos)
            << LogText();
    }
}

// A body past the limit is refused even though it is a valid feed.
TEST_F(RssFetch, BodyPastTheLimitIsRefused) {
    test::TempFolder root;
    // The padding alone is as long as the limit, so the tags around it push the body over.
    const std::string padding(RssSizeLimit, 'x');
    root.WriteFile("feed/index.xml", Feed("<item><title>Big</title><description>" + padding +
                                          "</description></item>"));
    root.WriteFile("small/index.xml", Feed(Item("Small")));
    test::VendorServer server(root.Path());
    {
        // The inner block ends this Receiver, and its dispatcher thread with it, before the next
        // one starts its own.
        Receiver receiver;
        const auto request = GetRSSFeed(server.Url("/feed/"), receiver.Callback(), 10ms);
        EXPECT_FALSE(receiver.Wait(*request).has_value());
    }
    Receiver receiver;
    // The counterpart: a small feed from the same server arrives, so the refusal above comes from
    // the size and not from the way the folder is served.
    const auto request = GetRSSFeed(server.Url("/small/"), receiver.Callback(), 10ms);
    EXPECT_TRUE(receiver.Wait(*request).has_value());
}

// An answer that is not XML calls nothing.
TEST_F(RssFetch, NotXmlCallsNothing) {
    test::TempFolder root;
    root.WriteFile("feed/index.html", "<html><body><p>Moved</body>");
    test::VendorServer server(root.Path());
    Receiver receiver;
    const auto request = GetRSSFeed(server.Url("/feed/"), receiver.Callback(), 10ms);
    EXPECT_FALSE(receiver.Wait(*request).has_value());
    // One request only: an answer that arrived whole but cannot be parsed is not tried again,
    // unlike a status of 500 or 503.
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A feed that drips is abandoned after each attempt's limit: the worker ends, with nothing.
TEST_F(RssFetch, DrippingFeedEndsWithinTheLimit) {
    test::VendorServer server;
    server.AddFault("/feed/", "drip_ms=200");
    Receiver receiver;
    // The last argument limits each attempt to one second. Three requests below show that running
    // into it counts as a failure worth another attempt.
    const auto request = GetRSSFeed(server.Url("/feed/"), receiver.Callback(), 10ms, 1s);
    EXPECT_FALSE(receiver.Wait(*request).has_value());
    EXPECT_EQ(server.Requests().size(), 3u);
}

// A forgotten request delivers nothing, and stops trying.
TEST_F(RssFetch, ForgottenRequestDeliversNothing) {
    test::VendorServer server;
    // Only the first answer fails, so a request that went on trying would get the feed and deliver
    // it.
    server.AddFault("/feed/", "status=503&times=1");
    Receiver receiver;
    const auto request = GetRSSFeed(server.Url("/feed/"), receiver.Callback(), 2000ms);
    request->Forget();
    EXPECT_FALSE(receiver.Wait(*request).has_value());
    // Zero is possible too, since Forget may take effect before the first request has gone out.
    EXPECT_LE(server.Requests().size(), 1u);
}

} // namespace
} // namespace pelto
