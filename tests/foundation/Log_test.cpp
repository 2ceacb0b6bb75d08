#include "foundation/Log.h"
#include "tests/support/TempDataFolder.h"

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace pelto {
namespace {

using test::TempDataFolderTest;

class LogTest : public TempDataFolderTest {};

TEST_F(LogTest, WithoutLogsFolderNothingIsCreated) {
    WriteLog("lost line");
    EXPECT_FALSE(std::filesystem::exists(AppFolder()));
    EnableLog();
    WriteLog("kept line");
    const std::string text = LogText();
    EXPECT_EQ(text.find("lost line"), std::string::npos);
    EXPECT_NE(text.find("kept line\r\n"), std::string::npos);
}

TEST_F(LogTest, LineFormatsWithAndWithoutCategory) {
    EnableLog();
    WriteLog("plain");
    WriteLog(lcConThrd, "from the loop");
    WriteLog(lcUsbWait, "usb");
    WriteLog(static_cast<TLogCategory>(7), "odd");
    WriteLog("two\nlines");
    const std::string text = LogText();
    // Time stamp, ": ", then the message; each line ends in CR LF.
    const std::regex expected("[^\r\n]+: plain\r\n"
                              "[^\r\n]+: \\[ConThrd\\] from the loop\r\n"
                              "[^\r\n]+: \\[UsbWait\\] usb\r\n"
                              "[^\r\n]+: \\[\\] odd\r\n"
                              "[^\r\n]+: two\nlines\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(LogTest, UnwritableLogLosesLinesSilently) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes through file modes";
    EnableLog();
    WriteLog("first");
    ::chmod((AppFolder() + "/Logs/main.log").c_str(), 0444);
    WriteLog("second");
    EXPECT_EQ(LogText().find("second"), std::string::npos);
}

TEST_F(LogTest, ConcurrentWritersLoseNoLine) {
    EnableLog();
    constexpr int threads = 4, lines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < lines; ++i)
                WriteLog(lcConThrd, "writer " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& w : writers)
        w.join();
    const std::string text = LogText();
    size_t count = 0;
    for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos; pos += 2)
        ++count;
    EXPECT_EQ(count, static_cast<size_t>(threads * lines));
}

TEST(LogCategoryTest, Names) {
    EXPECT_EQ(GetLogCategoryName(lcConThrd), "ConThrd");
    EXPECT_EQ(GetLogCategoryName(lcUsbWait), "UsbWait");
    EXPECT_EQ(GetLogCategoryName(static_cast<TLogCategory>(2)), "");
}

} // namespace
} // namespace pelto
