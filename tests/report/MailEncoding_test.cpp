/*
 * Checks the two encodings of a report mail: EncodeHeaderText for header fields and
 * QuotedPrintable for the body. Both are held to exact output and to their length limits, 75
 * characters for an encoded word and 76 for a body line.
 */
#include "report/MailEncoding.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pelto {
namespace {

// Splits at CR LF only; a bare CR or LF stays in its line, and a text whose last line is not ended
// fails the check.
std::vector<std::string> CrLfLines(const std::string& Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = Text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(Text.substr(start, end - start));
    EXPECT_EQ(start, Text.size()) << "text after the last line end";
    return lines;
}

// "_=?" is plain ASCII and stays, but beside "é" the same characters are escaped, since an
// underscore stands for a blank inside an encoded word.
TEST(MailEncodingTest, AHeaderTextIsEncodedOnlyWhenItIsNotPrintableAscii) {
    const struct {
        std::string Text;
        std::string Encoded;
    } cases[] = {
        {"Pelto Updater 1.6 2014.12.5 Usage Report", "Pelto Updater 1.6 2014.12.5 Usage Report"},
        {"Grüße aus Köln", "=?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?="},
        // A line break can never start a header line of its own.
        {"a\r\nBcc: x", "=?UTF-8?Q?a=0D=0ABcc=3A_x?="},
        {"_=?", "_=?"},
        {"é_=?", "=?UTF-8?Q?=C3=A9=5F=3D=3F?="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeHeaderText(c.Text), c.Encoded) << c.Text;
}

// Long texts fold into encoded words of at most 75 characters, never inside a character.
TEST(MailEncodingTest, ALongHeaderTextFoldsBetweenCharacters) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "ж";
    const std::string encoded = EncodeHeaderText(text);
    std::istringstream words(encoded);
    std::string decodedHex;
    for (std::string word; words >> word;) {
        EXPECT_LE(word.size(), 75u);
        ASSERT_EQ(word.rfind("=?UTF-8?Q?", 0), 0u) << word;
        ASSERT_EQ(word.substr(word.size() - 2), "?=");
        // Cuts off the 10 characters of "=?UTF-8?Q?" and the 2 of "?=".
        const std::string payload = word.substr(10, word.size() - 12);
        // "ж" is two bytes in UTF-8, written as the six characters "=D0=B6", so a whole number of
        // characters is a multiple of six.
        EXPECT_EQ(payload.size() % 6, 0u) << "a character split: " << word;
        decodedHex += payload;
    }
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += "=D0=B6";
    EXPECT_EQ(decodedHex, expected);
    EXPECT_NE(encoded.find("\r\n "), std::string::npos);
}

TEST(MailEncodingTest, QuotedPrintableKeepsEveryLineShortAndEscapesWhatMayNotTravel) {
    const std::vector<std::string> input = {
        std::string(200, 'a'), "x=y", "ends in blank ", "ends in tab\t", "ü", ".", ""};
    const std::vector<std::string> lines = CrLfLines(QuotedPrintable(input));
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 76u) << line;
    // 200 'a' take two soft breaks: 75 + 75 + 50.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], std::string(75, 'a') + "=");
    EXPECT_EQ(lines[1], std::string(75, 'a') + "=");
    EXPECT_EQ(lines[2], std::string(50, 'a'));
    EXPECT_EQ(lines[3], "x=3Dy");
    EXPECT_EQ(lines[4], "ends in blank=20");
    EXPECT_EQ(lines[5], "ends in tab=09");
    EXPECT_EQ(lines[6], "=C3=BC");
    // A lone dot is not changed here.
    EXPECT_EQ(lines[7], ".");
    EXPECT_EQ(lines[8], "");
}

} // namespace
} // namespace pelto
