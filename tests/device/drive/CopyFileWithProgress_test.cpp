/*
 * Runs CopyFileWithProgress on real files in a temporary folder and checks the copied bytes, the
 * handler calls and the log it writes. Progress arrives on the dispatcher thread, while the stop
 * query runs on the copying thread after each block, which several tests use as a hook to act in
 * the middle of a copy. Apart from a few log checks, the common rule is that a copy which fails or
 * is stopped leaves no destination file, even if an older one was there. Things that are not
 * regular files must survive such a failure.
 */
#include "device/drive/CopyFileWithProgress.h"

#include "foundation/FileUtils.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/LogMessages.h"
#include "tests/support/SlowBlocks.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace pelto {
namespace {

class CopyFileWithProgressTest : public test::TempDataFolderTest {
  protected:
    // This override replaces the base's SetUp, so the base has to be called explicitly. Logging is
    // switched on afterwards for the tests that compare log lines.
    void SetUp() override {
        TempDataFolderTest::SetUp();
        EnableLog();
    }

    // The i / 7 term breaks the 256-byte cycle of i * 131. Byte 7, for example, is (917 + 1) &
    // 0xFF = 150, so shifted or repeated data does not match.
    std::string Source(size_t Size) {
        std::string content(Size, '\0');
        for (size_t i = 0; i < Size; ++i)
            content[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
        return FTemp.WriteFile("source.bin", content);
    }
    std::string Destination() const { return FTemp.Path() + "/dest.bin"; }

    // Gives the whole log so far, so a test that copies several times must look at the last line
    // or skip what was logged earlier.
    std::vector<std::string> LogLines() const { return test::LogMessages(LogText()); }
};

TEST_F(CopyFileWithProgressTest, CopiesEveryByteAndAlwaysShowsTheEnd) {
    test::DispatcherThread ui;
    for (const size_t size :
         {size_t{0}, size_t{1}, CopyBlockSize, CopyBlockSize + 1, 2 * CopyBlockSize + 20000}) {
        SCOPED_TRACE(size);
        const std::string source = Source(size);
        std::vector<int> percents;
        bool onUiThread = true;
        // All captured variables are read right after this call without a lock, which relies on
        // the handler having finished by then.
        const TStatus ok = CopyFileWithProgress(
            source, Destination(),
            [&](TObject* Sender, uint8_t Percent, double TimeLeft, double Rate) {
                EXPECT_EQ(Sender, nullptr);
                EXPECT_GE(TimeLeft, 0);
                EXPECT_GE(Rate, 0);
                onUiThread = onUiThread && ui.IsDispatcherThread();
                percents.push_back(Percent);
            },
            nullptr);
        EXPECT_TRUE(ok);
        EXPECT_EQ(test::ReadFile(Destination()), test::ReadFile(source));
        EXPECT_TRUE(onUiThread);
        // An empty source has nothing to show; any other ends on 100.
        if (size == 0) {
            EXPECT_TRUE(percents.empty());
        } else {
            ASSERT_FALSE(percents.empty());
            EXPECT_EQ(percents.back(), 100);
            // Equal neighbours are allowed: the percentage may be shown twice but never go back.
            EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        }
    }
}

TEST_F(CopyFileWithProgressTest, ASlowCopyShowsProgressAtIntervalsNotPerBlock) {
    test::DispatcherThread ui;
    constexpr int Blocks = 24;
    const std::string source = Source(Blocks * CopyBlockSize);
    // A slow medium: every block takes a while, and the stop is asked after each one.
    test::SlowBlocks medium(std::chrono::milliseconds(10));
    // The medium's own clock is passed in, so the intervals the copy measures and those the medium
    // checks come from the same source.
    EXPECT_TRUE(CopyFileWithProgress(source, Destination(), medium.Progress(), medium.Query(),
                                     medium.Clock()));
    medium.ExpectShownAtIntervals(Blocks, CopyBlockSize);
}

TEST_F(CopyFileWithProgressTest, LogOfACompleteCopy) {
    const std::string source = Source(0);
    EXPECT_TRUE(CopyFileWithProgress(source, Destination(), nullptr, nullptr));
    // An empty file ends on its first read, which is logged as a failed block although the copy
    // succeeds. The destination is closed before the source.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Copy (" + source + ") to (" + Destination() + ") started",
                              "Src handle created", "Dest handle created", "Read block failed",
                              "Success=1", "Dest handle closed", "Src handle closed"}));
}

TEST_F(CopyFileWithProgressTest, AStopLeavesNoDestination) {
    // The source has three blocks. A stop after the first leaves the copy incomplete, Result=0; a
    // stop after the third comes when all is written, Result=1, and the destination is deleted all
    // the same.
    const struct {
        int StopAfterBlock;
        const char* DeleteLine;
    } cases[] = {{1, "Delete (Terminated=1,Result=0)"}, {3, "Delete (Terminated=1,Result=1)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.StopAfterBlock);
        const std::string source = Source(3 * CopyBlockSize);
        int blocks = 0;
        std::thread::id queriedOn;
        const TStatus ok =
            CopyFileWithProgress(source, Destination(), nullptr, [&](TObject*, bool& Terminated) {
                queriedOn = std::this_thread::get_id();
                Terminated = ++blocks == c.StopAfterBlock;
            });
        EXPECT_FALSE(ok);
        EXPECT_EQ(blocks, c.StopAfterBlock);
        // The query must run on the caller's thread, not be passed to the dispatcher as progress
        // is.
        EXPECT_EQ(queriedOn, std::this_thread::get_id());
        EXPECT_FALSE(FileExists(Destination()));
        EXPECT_EQ(LogLines().back(), c.DeleteLine);
    }
}

// Another program writes the source while it is copied (a download into the same file):
// the copy must not pass pieces of two files, of the right length, for the file. A new file
// renamed over the source's name is no change to the file being read.
TEST_F(CopyFileWithProgressTest, ASourceWrittenDuringTheCopyFailsIt) {
    // Exactly as long as the source, so comparing lengths could not reveal the change.
    const std::string other(3 * CopyBlockSize, 'n');
    const struct {
        const char* Name;
        int AfterBlock; // the change comes after this block
        std::function<void(const std::string& Source)> Change;
        bool Copied;
    } cases[] = {
        {"rewritten from its start", 1,
         [&](const std::string& Source) {
             std::ofstream(Source, std::ios::binary | std::ios::trunc) << other;
         },
         false},
        {"cut short", 1, [](const std::string& Source) { ::truncate(Source.c_str(), 1 << 19); },
         false},
        {"changed where it was read", 2,
         [](const std::string& Source) {
             // Opening for both reading and writing keeps the content and length; only a few bytes
             // in the first block change, after the copy has read past them.
             std::fstream file(Source, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(10);
             file << "changed";
         },
         false},
        {"replaced under its name", 1,
         [&](const std::string& Source) {
             FTemp.WriteFile("new.bin", other);
             // The rename gives the name to another file, while the copy's open handle goes on
             // reading the old one to its end.
             std::filesystem::rename(FTemp.Path() + "/new.bin", Source);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = Source(3 * CopyBlockSize);
        // Taken before the copy, because in the last case the path leads to a different file
        // afterwards.
        const std::string content = test::ReadFile(source);
        // The search below starts at this index, so a message from an earlier case cannot satisfy
        // it.
        const size_t logged = LogLines().size();
        int blocks = 0;
        const TStatus ok =
            CopyFileWithProgress(source, Destination(), nullptr, [&](TObject*, bool&) {
                if (++blocks == c.AfterBlock)
                    c.Change(source);
            });
        EXPECT_EQ(ok.Ok(), c.Copied);
        if (c.Copied) {
            // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
            EXPECT_TRUE(test::ReadFile(Destination()) == content);
        } else {
            EXPECT_FALSE(FileExists(Destination()));
            const std::vector<std::string> log = LogLines();
            EXPECT_NE(std::find(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end(),
                                source + " changed while it was copied"),
                      log.end());
        }
    }
}

TEST_F(CopyFileWithProgressTest, AMissingSourceRemovesAnOldDestination) {
    // The old file must go even though no byte was copied; otherwise it could pass for the result
    // of this copy.
    FTemp.WriteFile("dest.bin", "old");
    EXPECT_FALSE(CopyFileWithProgress(FTemp.Path() + "/missing", Destination(), nullptr, nullptr));
    EXPECT_FALSE(FileExists(Destination()));
    EXPECT_EQ(LogLines().back(), "Delete (Terminated=0,Result=0)");
}

TEST_F(CopyFileWithProgressTest, ADestinationThatCannotBeCreated) {
    const std::string source = Source(100);
    EXPECT_FALSE(
        CopyFileWithProgress(source, FTemp.Path() + "/no/such/folder/x", nullptr, nullptr));
    const auto lines = LogLines();
    // The first line, which names the paths, is skipped. No destination handle appears because
    // none was opened, but the source must still be closed.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"Src handle created", "Src handle closed",
                                        "Delete (Terminated=0,Result=0)"}));
}

TEST_F(CopyFileWithProgressTest, OnlyFilesAreRemoved) {
    // A failed copy onto something that is not a file leaves it in place.
    const std::string source = Source(100);
    EXPECT_FALSE(CopyFileWithProgress(source, FTemp.Path(), nullptr, nullptr));
    EXPECT_TRUE(DirectoryExists(FTemp.Path()));
    // A process with enough rights could really delete this device node, so the check for a
    // regular file must come before the removal.
    EXPECT_FALSE(CopyFileWithProgress(source, "/dev/null", nullptr, nullptr));
    EXPECT_EQ(::access("/dev/null", W_OK), 0);
}

TEST_F(CopyFileWithProgressTest, AFailingProgressHandlerEndsTheCopyCleanly) {
    test::DispatcherThread ui;
    const std::string source = Source(5 * CopyBlockSize);
    // The exception is thrown on the dispatcher thread and must reach the copy as a failure,
    // without escaping to the caller or ending that thread's process.
    EXPECT_FALSE(CopyFileWithProgress(
        source, Destination(),
        [](TObject*, uint8_t, double, double) { throw std::runtime_error("handler failed"); },
        nullptr));
    EXPECT_FALSE(FileExists(Destination()));
}

TEST_F(CopyFileWithProgressTest, AShortWriteFails) {
    // Must be written before the limit is set, which applies to all files this process writes.
    const std::string source = Source(4 * CopyBlockSize);
    // A file size limit makes the third block's write fall short.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process; ignored, it lets the write return short or with an
    // error that the copy can handle.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    limited.rlim_cur = 5000;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const TStatus ok = CopyFileWithProgress(source, Destination(), nullptr, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    // Checked only after the limit and the signal handler are restored, so a failing check cannot
    // leave them changed for later tests.
    EXPECT_FALSE(ok);
    EXPECT_FALSE(FileExists(Destination()));
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Write block failed"), lines.end());
}

} // namespace
} // namespace pelto
