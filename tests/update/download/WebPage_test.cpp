/*
 * Checks the two ways of telling a web page from a wanted file: by the first bytes of the body and
 * by the Content-Type among the header lines.
 */
#include "update/download/WebPage.h"

#include <gtest/gtest.h>

#include <string>

namespace pelto {
namespace {

TEST(WebPage, TheStartOfABodyTellsAPageFromAFile) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes, at which a plain literal would end. An undecided start
    // asks for more data, but only up to BodySniffLength: three blanks are undecided, that many
    // blanks are a file.
    const struct {
        std::string Start;
        TBodyKind Expected;
    } cases[] = {
        {"<!DOCTYPE html>\n<html>", bkWebPage},
        {"\xEF\xBB\xBF \r\n\t<HTML><body>", bkWebPage},
        {"<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">", bkWebPage},
        {"<head><meta http-equiv=\"refresh\"", bkWebPage},
        {"<script>location='/login'</script>", bkWebPage},
        {"<!doc", bkUndecided},          // could still become a page
        {"   ", bkUndecided},            // nothing seen yet
        {"<?xml version=", bkUndecided}, // the declaration is not over
        {"<?xml version=\"1.0\"?><rss>", bkFile},
        {"<a href=\"x\">", bkFile},
        {"PK\x03\x04\0\0"s, bkFile},
        {"MZ\x90\0"s, bkFile},
        {"Alps airspace", bkFile},
        {std::string(BodySniffLength, ' '), bkFile}, // enough blanks: no page opens here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        EXPECT_EQ(SniffBody(c.Start), c.Expected);
    }
}

TEST(WebPage, TheDeclaredTypeCountsWithItsParametersAndCase) {
    // The list may begin with the status line, and the header's name must match whole, so
    // X-Content-Type does not count.
    EXPECT_TRUE(DeclaresWebPage({"HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8"}));
    EXPECT_TRUE(DeclaresWebPage({"content-type:Application/XHTML+XML"}));
    EXPECT_FALSE(DeclaresWebPage({"Content-Type: application/octet-stream"}));
    EXPECT_FALSE(DeclaresWebPage({"HTTP/1.1 200 OK", "Content-Length: 5"}));
    EXPECT_FALSE(DeclaresWebPage({"X-Content-Type: text/html"}));
}

} // namespace
} // namespace pelto
