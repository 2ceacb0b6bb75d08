#include "net/http/ResponseHeader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace pelto {
namespace {

constexpr std::time_t NovemberSixth1994 = 784111777; // 08:49:37 UTC

TEST(ResponseHeader, LastModifiedFromTheHeaderLines) {
    const struct {
        const char* Name;
        std::vector<std::string> Lines;
        std::optional<std::time_t> Expected;
    } cases[] = {
        {"an HTTP date",
         {"HTTP/1.1 200 OK", "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT", "ETag: \"x\""},
         NovemberSixth1994},
        {"any case of the name, blanks around the value",
         {"last-modified:   Sun, 06 Nov 1994 08:49:37 GMT  "},
         NovemberSixth1994},
        {"none", {"HTTP/1.1 200 OK", "Content-Length: 5"}, std::nullopt},
        {"not a date", {"Last-Modified: yesterday"}, std::nullopt},
        {"empty", {"Last-Modified:"}, std::nullopt},
        {"a later malformed line keeps the earlier date",
         {"Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT", "Last-Modified: \x01\xff"},
         NovemberSixth1994},
        {"another header that ends the same",
         {"X-Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FindLastModified(c.Lines), c.Expected);
    }
}

// The date goes back to the server in If-Range, which must match its Last-Modified exactly,
// also where the user's locale names days and months otherwise.
TEST(ResponseHeader, HttpDateIsTheServersFormat) {
    const char* saved = std::setlocale(LC_TIME, nullptr);
    const std::string previous = saved ? saved : "C";
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    EXPECT_EQ(HttpDate(NovemberSixth1994), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    std::setlocale(LC_TIME, previous.c_str());
    for (const std::time_t time : {std::time_t{0}, NovemberSixth1994, std::time_t{4102444799}})
        EXPECT_EQ(FindLastModified({"Last-Modified: " + HttpDate(time)}), time);
}

} // namespace
} // namespace pelto
