/*
 * Copies local files to an emulated device with CopyFileWithProgressViaActiveSync and then reads
 * the folder behind the device's flash to see what arrived. The fixture loads the Remote API
 * against the emulator before a test and expects the emulator to be idle after it, so a copy has
 * to give back what it opened on failure paths too. Sources hold a computed pattern, which lets a
 * test recompute the expected bytes for a given size. The tests cover block boundaries, progress,
 * stopping, sessions owned by the caller, short writes and failures before the first byte.
 */
#include "device/activesync/Rapi.h"
#include "device/activesync/RapiCopy.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/SlowBlocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace pelto {
namespace {

namespace fs = std::filesystem;

// The size of the blocks the copy reads and writes.
constexpr size_t Block = 65536;
using test::EmulatedDevice;

// Set during static initialization, before any SetUp calls LoadRapi, so that the emulator is
// chosen before the library is bound.
const bool GEmulator = test::UseRapiEmulator();

// The i / 251 term keeps blocks from looking alike: i * 7 alone repeats every 256 bytes. Byte 0 is
// 0, while byte 65536 is (458752 + 261) & 0xFF = 5, so a repeated or swapped block shows up in the
// comparison.
std::string Pattern(size_t Size) {
    std::string data(Size, '\0');
    for (size_t i = 0; i < Size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

class RapiCopyTest : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so no test works against a library
    // that is not the emulator's.
    void SetUp() override {
        ASSERT_TRUE(GEmulator);
        LoadRapi();
        ASSERT_TRUE(RapiLoaded());
    }
    // Runs after a failed body as well, and before FDevice and FLocal are destroyed.
    void TearDown() override { test::ExpectEmulatorIdle(); }

    // Every call uses the same name, so a test has one source at a time and must finish a copy
    // before asking for the next size.
    std::string Source(size_t Size) { return FLocal.WriteFile("source.bin", Pattern(Size)); }
    // Relative takes forward slashes because the result is a path on the host; the copy itself is
    // given device paths with backslashes.
    std::string OnDevice(const std::string& Relative) const {
        return FDevice.Flash() + "/" + Relative;
    }

    test::TempFolder FLocal;
    EmulatedDevice FDevice;
};

TEST_F(RapiCopyTest, CopiesWholeFilesWithProgressOnTheUserInterfaceThread) {
    test::DispatcherThread ui;
    // The copy does not make folders on the device, so Maps has to exist first.
    fs::create_directories(OnDevice("Maps"));
    // Sizes around the 65536-byte block; an exact multiple ends on an empty read.
    for (const size_t size :
         std::initializer_list<size_t>{0, 1, Block - 1, Block, Block + 1, 3 * Block}) {
        std::vector<int> percents;
        bool offThread = false;
        // The handler writes plain variables on the dispatcher thread, and the test reads them
        // without a lock. That works only if no handler call is still pending when the copy
        // returns.
        const TOnProgressEvent progress = [&](TObject*, uint8_t Percent, double, double) {
            offThread = offThread || !ui.IsDispatcherThread();
            percents.push_back(Percent);
        };
        ASSERT_TRUE(CopyFileWithProgressViaActiveSync(Source(size), "Maps\\europe.map", true,
                                                      progress, nullptr))
            << size;
        EXPECT_EQ(test::ReadFile(OnDevice("Maps/europe.map")), Pattern(size)) << size;
        // Nothing to show for an empty source; the end is always shown otherwise.
        if (size == 0) {
            EXPECT_TRUE(percents.empty());
        } else {
            ASSERT_FALSE(percents.empty()) << size;
            EXPECT_EQ(percents.back(), 100) << size;
        }
        EXPECT_FALSE(offThread);
    }
}

TEST_F(RapiCopyTest, ASlowCopyShowsProgressAtIntervalsNotPerBlock) {
    test::DispatcherThread ui;
    // 24 blocks make 1572864 bytes. The connection supplies the handler, the stop query and the
    // clock together, so it can relate what was shown to the blocks that passed.
    constexpr int Blocks = 24;
    // A slow connection: every block takes a while, and the stop is asked after each one.
    test::SlowBlocks connection(std::chrono::milliseconds(10));
    ASSERT_TRUE(CopyFileWithProgressViaActiveSync(Source(Blocks * Block), "slow.bin", true,
                                                  connection.Progress(), connection.Query(),
                                                  connection.Clock()));
    connection.ExpectShownAtIntervals(Blocks, Block);
}

TEST_F(RapiCopyTest, OverwritesAndWorksWithoutEventsInsideTheCallersSession) {
    // The old file is longer than the new one: a copy that did not truncate would leave 199000
    // bytes of x behind the 1000 new ones.
    FDevice.WriteFile("UpdatePelto.exe", std::string(200000, 'x'));
    ASSERT_TRUE(RapiConnect(1000));
    // The false makes the copy use the session opened above instead of opening its own, so it must
    // not close that session either.
    EXPECT_TRUE(CopyFileWithProgressViaActiveSync(Source(1000), "\\ResidentFlash\\UpdatePelto.exe",
                                                  false, nullptr, nullptr));
    EXPECT_EQ(test::EmulatorSessionDepth(), 1) << "the caller's session stays open";
    EXPECT_TRUE(RapiDisconnect());
    EXPECT_EQ(test::ReadFile(OnDevice("UpdatePelto.exe")), Pattern(1000));
}

TEST_F(RapiCopyTest, StoppedCopyLeavesNothing) {
    int queries = 0;
    const TTerminatedQueryEvent stopAfterTwo = [&](TObject*, bool& Terminated) {
        // The first query leaves the copy running and the second ends it, with three of the five
        // blocks still to go. A count of exactly 2 shows that nothing is asked after a stop.
        Terminated = ++queries == 2;
    };
    EXPECT_FALSE(CopyFileWithProgressViaActiveSync(Source(5 * Block), "big.bin", true, nullptr,
                                                   stopAfterTwo));
    EXPECT_EQ(queries, 2);
    EXPECT_FALSE(fs::exists(OnDevice("big.bin")));

    // Stopped after the last block: complete on the device, but stopped all the same.
    const TTerminatedQueryEvent stopAlways = [](TObject*, bool& Terminated) { Terminated = true; };
    EXPECT_FALSE(
        CopyFileWithProgressViaActiveSync(Source(10), "small.bin", true, nullptr, stopAlways));
    EXPECT_FALSE(fs::exists(OnDevice("small.bin")));
}

TEST_F(RapiCopyTest, ShortRemoteWriteLeavesThePartialFile) {
    // The limit falls inside the second block: 65536 bytes go through whole, then only 34464 of
    // the next write. Unlike a stopped copy, this failure keeps what reached the device.
    FDevice.ShortWriteAfter(100000);
    EXPECT_FALSE(
        CopyFileWithProgressViaActiveSync(Source(3 * Block), "part.bin", true, nullptr, nullptr));
    EXPECT_EQ(test::ReadFile(OnDevice("part.bin")), Pattern(3 * Block).substr(0, 100000));
}

TEST_F(RapiCopyTest, FailuresBeforeTheCopyGiveFalse) {
    const std::string source = Source(10);
    // No such source; no such device folder; a folder in the destination's place.
    EXPECT_FALSE(CopyFileWithProgressViaActiveSync(FLocal.Path() + "/missing.bin", "a.bin", true,
                                                   nullptr, nullptr));
    EXPECT_FALSE(fs::exists(OnDevice("a.bin")));
    EXPECT_FALSE(
        CopyFileWithProgressViaActiveSync(source, "Missing\\a.bin", true, nullptr, nullptr));
    fs::create_directories(OnDevice("Folder"));
    EXPECT_FALSE(CopyFileWithProgressViaActiveSync(source, "Folder", true, nullptr, nullptr));
    // No session: none asked for and none held; then no device at all.
    EXPECT_FALSE(CopyFileWithProgressViaActiveSync(source, "a.bin", false, nullptr, nullptr));
    // Refusing comes last, because from here on a connection fails and would hide the reasons
    // tested above.
    FDevice.Refuse("1");
    EXPECT_FALSE(CopyFileWithProgressViaActiveSync(source, "a.bin", true, nullptr, nullptr));
    EXPECT_FALSE(fs::exists(OnDevice("a.bin")));
}

TEST_F(RapiCopyTest, ProgressHandlerThatThrowsGivesFalse) {
    const TOnProgressEvent throwing = [](TObject*, uint8_t, double, double) {
        throw std::runtime_error("handler failed");
    };
    // The exception has to end inside the copy and turn into false; TearDown then checks that the
    // session was released on this path too.
    EXPECT_FALSE(CopyFileWithProgressViaActiveSync(Source(10), "a.bin", true, throwing, nullptr));
}

} // namespace
} // namespace pelto
