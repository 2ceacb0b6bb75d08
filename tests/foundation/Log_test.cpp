/*
 * Checks what the log writer puts into Logs/main.log under a temporary data folder by writing
 * lines and reading the file back as text. Lines reach the file only once EnableLog has been
 * called, so tests that expect text there call it before the writes they count on. The cases cover
 * the line format, the replacement of control characters, the copy on standard error, an
 * unwritable log, parallel writers, the cut of long lines and the renaming of a full log.
 * CapturedStandardError redirects the error output of the whole process, so its scope has to close
 * before the captured text is read.
 */
#include "foundation/Log.h"
#include "foundation/platform/DebugOutput.h"
#include "tests/support/TempDataFolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include "foundation/platform/WideText.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pelto {
namespace {

using test::TempDataFolderTest;

class LogTest : public TempDataFolderTest {};

TEST_F(LogTest, WithoutLogsFolderNothingIsCreated) {
    WriteLog("lost line");
    // Must come before EnableLog: the first write may not even create the data folder.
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
    // The value 7 has no category name, yet the prefix is still written, as empty brackets.
    WriteLog(static_cast<TLogCategory>(7), "odd");
    WriteLog("two\nlines");
    // The escape, the bell and the lone lead byte \xC3 at the end each become one '.', while the
    // complete sequence \xC3\xBC passes unchanged.
    WriteLog("\x1B]0;title\x07 Z\xC3\xBCrich \xC3");
    const std::string text = LogText();
    // Time stamp, ": ", then the message made printable; each line ends in CR LF.
    const std::regex expected("[^\r\n]+: plain\r\n"
                              "[^\r\n]+: \\[ConThrd\\] from the loop\r\n"
                              "[^\r\n]+: \\[UsbWait\\] usb\r\n"
                              "[^\r\n]+: \\[\\] odd\r\n"
                              "[^\r\n]+: two\\.lines\r\n"
                              "[^\r\n]+: \\.\\]0;title\\. Z\xC3\xBCrich \\.\r\n");
    // regex_match has to consume the whole text, so an extra, missing or reordered line fails as
    // well.
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(LogTest, WriteLogFileMakesItsLinePrintableToo) {
    EnableLog();
    WriteLogFile("main.log", "a\x1B[2Jb\r\nc");
    // The whole file is compared, which shows that WriteLogFile adds no time stamp. CR and LF are
    // replaced one by one, so the pair gives two dots.
    EXPECT_EQ(LogText(), "a.[2Jb..c\r\n");
}

// Standard error of this process, redirected into a file while the object lives.
#if defined(_WIN32)
class CapturedStandardError {
  public:
    explicit CapturedStandardError(const std::string& Path) {
        // Text still buffered belongs to the old destination and must leave before the switch.
        std::fflush(stderr);
        FSaved = GetStdHandle(STD_ERROR_HANDLE);
        FFile = CreateFileW(platform::WideFromUtf8(Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        SetStdHandle(STD_ERROR_HANDLE, FFile);
    }
    ~CapturedStandardError() {
        // The saved handle goes back first, so the standard handle does not refer to a closed file
        // in between.
        SetStdHandle(STD_ERROR_HANDLE, FSaved);
        CloseHandle(FFile);
    }

  private:
    HANDLE FSaved = nullptr;
    HANDLE FFile = INVALID_HANDLE_VALUE;
};
#else
class CapturedStandardError {
  public:
    explicit CapturedStandardError(const std::string& Path) {
        std::fflush(stderr);
        // Keeps the original output reachable, because dup2 below closes what descriptor 2 refers
        // to.
        FSaved = ::dup(STDERR_FILENO);
        // O_CLOEXEC holds for this descriptor only; the copy that dup2 makes on descriptor 2 does
        // not inherit it.
        const int file = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    // dup2 puts the original output back on descriptor 2, which also closes the file; then the
    // spare copy can go.
    ~CapturedStandardError() {
        ::dup2(FSaved, STDERR_FILENO);
        ::close(FSaved);
    }

  private:
    int FSaved = -1;
};
#endif

TEST_F(LogTest, DebugOutputOnlyWhenShownAndAlwaysPrintable) {
    // The setting outlives this test, so its earlier value is restored before the capture ends.
    const bool wasShown = platform::IsDebugOutputShown();
    const std::string path = FTemp.Path() + "/stderr.txt";
    {
        CapturedStandardError captured(path);
        platform::ShowDebugOutput(false);
        WriteLog("quiet line");
        platform::ShowDebugOutput(true);
        // EnableLog is not called in this test: the debug output gets its line without a log file.
        WriteLog(lcConThrd, "shown \x1B[31mline\x07");
        platform::ShowDebugOutput(wasShown);
    }
    const std::string text = test::ReadFile(path);
    EXPECT_EQ(text.find("quiet line"), std::string::npos) << text;
    // The line ends in a single LF here, not in the CR LF of the log file.
    EXPECT_TRUE(
        std::regex_match(text, std::regex("[^\r\n]+: \\[ConThrd\\] shown \\.\\[31mline\\.\n")))
        << text;
}

TEST_F(LogTest, UnwritableLogLosesLinesSilently) {
#if defined(_WIN32)
    // Locked: another program holds it open and shares it with no one (under Wine, which
    // runs as root here, a read-only mark would be written through).
    EnableLog();
    WriteLog("first");
    const HANDLE locked =
        CreateFileW(platform::WideFromUtf8(AppFolder() + "/Logs/main.log").c_str(), GENERIC_READ, 0,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    WriteLog("second");
    // Closed before LogText, which could not open the file while it is shared with no one.
    CloseHandle(locked);
#else
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes through file modes";
    EnableLog();
    WriteLog("first");
    ::chmod((AppFolder() + "/Logs/main.log").c_str(), 0444);
    // Mode 0444 refuses this write but still lets LogText read the file afterwards.
    WriteLog("second");
#endif
    EXPECT_EQ(LogText().find("second"), std::string::npos);
}

TEST_F(LogTest, ConcurrentWritersLoseNoLine) {
    EnableLog();
    // As constants they can be read inside the lambda without being captured.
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
    // Stepping over both bytes of the pair keeps the search from finding the same line end again.
    for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos; pos += 2)
        ++count;
    // No message holds a line end of its own, so 4 writers with 200 lines each must give exactly
    // 800.
    EXPECT_EQ(count, static_cast<size_t>(threads * lines));
}

// A line beyond the bound is cut at a character boundary and says how long it was; the
// debugger output gets the same line.
TEST_F(LogTest, LongLinesAreCutAndMarked) {
    EnableLog();
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    struct Case {
        const char* Name;
        std::string Text;
        bool Cut;
    };
    const Case cases[] = {
        {"just fits", std::string(MaxLogLineSize, 'a'), false},
        {"one over", std::string(MaxLogLineSize + 1, 'b'), true},
        {"four MiB", std::string(4 << 20, 'c'), true},
        {"characters across the bound",
         [&] {
             // Adds whole three-byte characters until the text is 10 to 12 bytes over the bound,
             // so the cut may fall inside one.
             std::string text;
             while (text.size() < MaxLogLineSize + 10)
                 text += euro;
             return text;
         }(),
         true},
        {"control characters", std::string(MaxLogLineSize * 2, '\x1B'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with no log, so that LogText returns its one line alone.
        std::filesystem::remove(AppFolder() + "/Logs/main.log");
        WriteLogFile("main.log", c.Text);
        const std::string text = LogText();
        ASSERT_TRUE(text.ends_with("\r\n"));
        const std::string line = text.substr(0, text.size() - 2);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        // The mark states the size before the cut: 4 << 20 characters give " [cut: 4194304 bytes
        // in all]".
        const std::string mark = " [cut: " + std::to_string(c.Text.size()) + " bytes in all]";
        if (!c.Cut) {
            EXPECT_EQ(line, c.Text);
            continue;
        }
        ASSERT_TRUE(line.ends_with(mark)) << line.substr(line.size() - 80);
        const std::string head = line.substr(0, line.size() - mark.size());
        // The bound holds for the text before the mark, so a cut line as a whole may be longer
        // than MaxLogLineSize.
        EXPECT_LE(head.size(), MaxLogLineSize);
        // Moving back to a character boundary may give up at most three bytes.
        EXPECT_GT(head.size(), MaxLogLineSize - 4);
        EXPECT_EQ(head.find("\x1B"), std::string::npos);
        if (c.Text.starts_with(euro)) {
            EXPECT_EQ(head.size() % euro.size(), 0u); // no character split
            // A dot would mean that the bytes of a split character had been replaced one by one.
            EXPECT_EQ(head.find('.'), std::string::npos);
        }
    }
    // Through WriteLog, with its time stamp.
    std::filesystem::remove(AppFolder() + "/Logs/main.log");
    WriteLog(lcConThrd, "Latest PU version is " + std::string(4 << 20, '9'));
    const std::string text = LogText();
    // The 100 bytes leave room for what is added around the bounded text, such as the mark and the
    // CR LF.
    EXPECT_LT(text.size(), MaxLogLineSize + 100);
    EXPECT_NE(text.find("] Latest PU version is 999"), std::string::npos);
    EXPECT_TRUE(text.ends_with(" bytes in all]\r\n")) << text.substr(text.size() - 80);
}

// The log is renamed to main.log.1 before it would pass its limit, and the next rename
// replaces that older file: the logs never hold more than two files' worth.
TEST_F(LogTest, FullLogMakesRoomByRenaming) {
    EnableLog();
    const std::string log = AppFolder() + "/Logs/main.log";
    const std::string older = log + OlderLogSuffix;
    // With its CR LF each line takes exactly MaxLogLineSize bytes, so linesPerFile of them fill a
    // log to the last byte.
    const std::string line(MaxLogLineSize - 2, 'x');
    const size_t linesPerFile = MaxLogFileSize / MaxLogLineSize;
    for (size_t i = 0; i < linesPerFile; ++i)
        WriteLogFile("main.log", line);
    EXPECT_EQ(std::filesystem::file_size(log), MaxLogFileSize);
    // A log that is exactly full stays in place; only a line that would pass the limit causes the
    // rename.
    EXPECT_FALSE(std::filesystem::exists(older));

    WriteLogFile("main.log", "first of the next file");
    EXPECT_EQ(std::filesystem::file_size(older), MaxLogFileSize);
    EXPECT_EQ(LogText(), "first of the next file\r\n");

    // The new log already holds 24 bytes, so the last of these lines no longer fits and forces a
    // second rename.
    for (size_t i = 0; i < linesPerFile; ++i)
        WriteLogFile("main.log", line);
    EXPECT_LE(std::filesystem::file_size(log), MaxLogFileSize);
    EXPECT_TRUE(test::ReadFile(older).starts_with("first of the next file\r\n"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(AppFolder() + "/Logs"))
        names.push_back(entry.path().filename().string());
    // Directory entries come in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"main.log", "main.log.1"}));
}

TEST(LogCategoryTest, Names) {
    EXPECT_EQ(GetLogCategoryName(lcConThrd), "ConThrd");
    EXPECT_EQ(GetLogCategoryName(lcUsbWait), "UsbWait");
    // The empty name is what leaves the empty brackets in a line of unknown category.
    EXPECT_EQ(GetLogCategoryName(static_cast<TLogCategory>(2)), "");
}

} // namespace
} // namespace pelto
