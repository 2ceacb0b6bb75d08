/*
 * Checks WindowsCommandLine against one shared table in two ways: its exact text on every
 * platform, and on Windows also a round trip through the system's own parser, which shows that the
 * expected lines themselves are right.
 */
#include "update/platform/CommandLine.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "foundation/platform/WideText.h"

#include <windows.h>

#include <shellapi.h>
#endif

namespace pelto::platform {
namespace {

// Each case as the rules of CommandLineToArgvW read it back.
const struct {
    // The first word is the program's name, where CommandLineToArgvW knows no backslash escapes,
    // so no case puts a quote in it. In x\"y the backslash doubles and the quote gains its own,
    // making three.
    std::vector<std::string> Words;
    const char* Line;
} Cases[] = {
    {{"C:\\Tools\\lamp.exe", "green"}, "C:\\Tools\\lamp.exe green"},
    {{"C:\\Program Files\\lamp.exe", "two words"}, "\"C:\\Program Files\\lamp.exe\" \"two words\""},
    {{"lamp", ""}, "lamp \"\""},
    {{"lamp", "say \"hi\""}, "lamp \"say \\\"hi\\\"\""},
    // Backslashes escape only before a quote, the closing one included.
    {{"lamp", "a\\b"}, "lamp a\\b"},
    {{"lamp", "C:\\my dir\\"}, "lamp \"C:\\my dir\\\\\""},
    {{"lamp", "x\\\"y"}, "lamp \"x\\\\\\\"y\""},
    {{"lamp", "tab\there", "line\nbreak"}, "lamp \"tab\there\" \"line\nbreak\""},
    {{"lamp", "J\xC3\xBCrgen"}, "lamp J\xC3\xBCrgen"},
};

TEST(CommandLineTest, QuotesByTheWindowsRules) {
    for (const auto& c : Cases)
        EXPECT_EQ(WindowsCommandLine(c.Words), c.Line) << c.Line;
}

#ifdef _WIN32
TEST(CommandLineTest, WindowsSplitsItIntoTheSameWords) {
    for (const auto& c : Cases) {
        int count = 0;
        wchar_t** words =
            CommandLineToArgvW(WideFromUtf8(WindowsCommandLine(c.Words)).c_str(), &count);
        ASSERT_NE(words, nullptr);
        std::vector<std::string> back;
        for (int i = 0; i < count; ++i)
            back.push_back(Utf8FromWide(words[i]));
        // One block holds the pointers and their strings, so this single call comes after the
        // copying.
        LocalFree(words);
        EXPECT_EQ(back, c.Words) << c.Line;
    }
}
#endif

} // namespace
} // namespace pelto::platform
