#include "foundation/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace pelto {
namespace {

TEST(PrintableTextTest, ControlsAndBrokenUtf8BecomeDotsValidTextStays) {
    using namespace std::string_literals;
    const struct {
        std::string Text;
        std::string Expected;
    } cases[] = {
        {"Pelto 6.12", "Pelto 6.12"},
        {"Z\xC3\xBCrich \xE2\x96\x88 \xF0\x9F\x9B\xA9",
         "Z\xC3\xBCrich \xE2\x96\x88 \xF0\x9F\x9B\xA9"},
        {"\x1B]0;owned\x07 2.4", ".]0;owned. 2.4"}, // window title
        {"\x1B[2J\x1B[H", ".[2J.[H"},               // clear screen
        {"two\r\nlines\tand\x7F", "two..lines.and."},
        {"a\0b"s, "a.b"},
        {"\xC2\x9B"
         "31m",
         ".31m"}, // C1 CSI, well encoded
        {"\x9B"
         "31m",
         ".31m"},                                    // C1 CSI as a raw byte
        {"news\xE2\x80\xAEtxt.exe", "news.txt.exe"}, // U+202E right-to-left override
        {"a\xE2\x80\xAA"
         "b\xE2\x81\xA6"
         "c\xE2\x81\xA9"
         "d\xE2\x80\xAC"
         "e",
         "a.b.c.d.e"}, // embed, isolate
        {"line\xE2\x80\xA8sep\xE2\x80\xA9para", "line.sep.para"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x80\x8F",
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x80\x8F"}, // RLM stays
        {"\xC3", "."},                                     // cut short
        {"\xC3(", ".("},                                   // continuation missing
        {"\xC0\xAF", ".."},                                // overlong '/'
        {"\xED\xA0\x80", "..."},                           // surrogate
        {"\xF4\x90\x80\x80", "...."},                      // beyond U+10FFFF
        {"\xFF\xFE", ".."},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string printable = PrintableText(c.Text);
        EXPECT_EQ(printable, c.Expected);
        EXPECT_EQ(PrintableText(printable), printable); // nothing left to replace
    }
}

} // namespace
} // namespace pelto
