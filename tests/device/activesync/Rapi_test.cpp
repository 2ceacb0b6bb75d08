/*
 * Exercises the session and file wrappers around the Remote API against an emulated device.
 * Sessions are counted per thread, and the file operations either open their own session or, when
 * Connect is false, rely on one the calling thread already holds. The fixture requires a session
 * depth of 0 after a test, so successful connects must be matched by disconnects. Timeouts are
 * tested with real waiting, and file results are checked against the host folder that stands for
 * the device's flash.
 */
#include "device/activesync/Rapi.h"
#include "device/activesync/RapiFiles.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace pelto {
namespace {

namespace fs = std::filesystem;
using test::EmulatedDevice;
using test::EmulatorSessionDepth;

// Evaluated before main, so the emulator is in place when the first SetUp loads the library.
const bool GEmulator = test::UseRapiEmulator();

class RapiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(GEmulator);
        LoadRapi();
        ASSERT_TRUE(RapiLoaded());
    }
    // A session left open would carry over into the next test and let its calls without Connect
    // succeed.
    void TearDown() override { EXPECT_EQ(EmulatorSessionDepth(), 0); }

    // A session for the body of a test that passes Connect false.
    struct Session {
        // EXPECT is used because ASSERT returns from the function, which does not compile in a
        // constructor. A failed connect therefore lets the test go on.
        Session() { EXPECT_TRUE(RapiConnect(1000)); }
        // A Session local to the test body ends before TearDown looks at the depth.
        ~Session() { EXPECT_TRUE(RapiDisconnect()); }
    };

    EmulatedDevice FDevice;
};

double MillisecondsOf(const std::function<void()>& Action) {
    const auto start = std::chrono::steady_clock::now();
    Action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

TEST(ActiveSyncPathTest, Forms) {
    // Slashes become backslashes, one leading backslash is absorbed, and the prefix is added
    // unless it is there already. With two leading backslashes only the first is absorbed, so the
    // second stays as a doubled separator. A trailing separator is kept.
    const struct {
        const char* Path;
        const char* Expected;
    } cases[] = {
        {"Radar", "\\ResidentFlash\\Radar"},
        {"\\Radar", "\\ResidentFlash\\Radar"},
        {"\\ResidentFlash\\Radar", "\\ResidentFlash\\Radar"},
        // Only the exact prefix counts as already a device path.
        {"\\residentflash\\Radar", "\\ResidentFlash\\residentflash\\Radar"},
        {"2577/MSOARIX.EXE", "\\ResidentFlash\\2577\\MSOARIX.EXE"},
        {"/Maps/", "\\ResidentFlash\\Maps\\"},
        {"", "\\ResidentFlash\\"},
        {"\\\\Radar", "\\ResidentFlash\\\\Radar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActiveSyncPath(c.Path), c.Expected) << c.Path;
}

TEST_F(RapiTest, ConnectsAndDisconnectsNestedSessionsPerThread) {
    ASSERT_TRUE(RapiConnect(1000));
    EXPECT_EQ(EmulatorSessionDepth(), 1);
    // A second open on the same thread is counted; the session lasts until the last close.
    ASSERT_TRUE(RapiConnect(50));
    // Takes the count from 2 to 1, so the path check that follows still finds a session.
    EXPECT_TRUE(RapiDisconnect());
    EXPECT_TRUE(RapiPathExists("", false));
    EXPECT_TRUE(RapiDisconnect());
    EXPECT_FALSE(RapiPathExists("", false));
    // With the count at 0 a further close reports false and does not go below zero.
    EXPECT_FALSE(RapiDisconnect());

    // Another thread does not share this thread's session.
    ASSERT_TRUE(RapiConnect(1000));
    // Starts as true so that the check fails if the thread never stores its result; join makes the
    // read after it well ordered.
    bool seenElsewhere = true;
    std::thread([&] { seenElsewhere = RapiPathExists("", false); }).join();
    EXPECT_FALSE(seenElsewhere);
    EXPECT_TRUE(RapiDisconnect());
}

TEST_F(RapiTest, FailedConnectionsWithdrawTheirRequest) {
    // Each form of refusal must leave nothing to close, since callers do not call RapiDisconnect
    // after a failed connect.
    FDevice.Refuse("1");
    EXPECT_FALSE(RapiConnect(1000));
    EXPECT_EQ(EmulatorSessionDepth(), 0);

    FDevice.Refuse("late");
    EXPECT_FALSE(RapiConnect(1000));
    EXPECT_EQ(EmulatorSessionDepth(), 0);
}

TEST_F(RapiTest, SlowDeviceMissesShortTimeoutButNotLongOne) {
    // The delay lies between the two timeouts used here: 50 ms gives up before it, 1000 ms
    // outlasts it.
    FDevice.SetConnectDelay(300);
    // Read before the attempt, so that the wait below sees this request's completion and not an
    // earlier one.
    const int completed = test::EmulatorLateCompletions();
    EXPECT_FALSE(RapiConnect(50));
    EXPECT_EQ(EmulatorSessionDepth(), 0);
    EXPECT_FALSE(RapiPathExists("", false));
    // The late completion of the withdrawn request must not open a session.
    ASSERT_TRUE(test::WaitUntil([&] { return test::EmulatorLateCompletions() > completed; }));
    EXPECT_FALSE(RapiPathExists("", false));

    // A new request after the withdrawn one starts afresh and succeeds.
    ASSERT_TRUE(RapiConnect(1000));
    EXPECT_TRUE(RapiDisconnect());
}

TEST_F(RapiTest, NoDeviceWaitsForTheWholeTimeout) {
    FDevice.Unplug();
    // Starts as true, so false can only come from the call.
    bool connected = true;
    const double elapsed = MillisecondsOf([&] { connected = RapiConnect(300); });
    EXPECT_FALSE(connected);
    // The lower bound allows 10 ms of timer inaccuracy; the upper one is loose so that a busy
    // machine does not fail the test.
    EXPECT_GE(elapsed, 290);
    EXPECT_LT(elapsed, 3000);
    // Operations that open their own session give their failure values.
    EXPECT_FALSE(RapiPathExists("", true));
    EXPECT_TRUE(RapiListFiles("", "*.*", true).empty());
}

TEST_F(RapiTest, FileAndPathExistence) {
    FDevice.WriteFile("2577/MSOARIX.EXE", "MZ");
    fs::create_directories(FDevice.Flash() + "/Maps");
    // Each row: path, file exists, path exists.
    const struct {
        const char* Path;
        bool File;
        bool Path_;
    } cases[] = {
        {"2577\\MSOARIX.EXE", true, true},
        {"\\2577\\msoarix.exe", true, true}, // names compare without case on the device
        {"\\ResidentFlash\\2577\\MSOARIX.EXE", true, true},
        {"2577", false, true},
        {"Maps\\", false, true},
        {"\\ResidentFlash\\", false, true},
        {"2577\\MISSING.EXE", false, false},
        {"Missing\\MSOARIX.EXE", false, false},
        {"..\\..\\etc\\passwd", false, false},
    };
    // Both functions run on every row, because a folder must count as a path but not as a file.
    for (const auto& c : cases) {
        EXPECT_EQ(RapiFileExists(c.Path, true), c.File) << c.Path;
        EXPECT_EQ(RapiPathExists(c.Path, true), c.Path_) << c.Path;
    }
    // The 18 lookups above must have closed whatever they opened on the device, also for names
    // that were not found.
    EXPECT_EQ(test::EmulatorOpenFiles(), 0);

    // Without Connect the caller's session is used, and there is none.
    EXPECT_FALSE(RapiFileExists("2577\\MSOARIX.EXE", false));
    // Declared only after the check without a session, since it stays open until the end of the
    // body.
    Session session;
    EXPECT_TRUE(RapiFileExists("2577\\MSOARIX.EXE", false));
}

TEST_F(RapiTest, DeletesFilesOnly) {
    FDevice.WriteFile("Radar/Flarmnet.fln", "x");
    // The name differs in case from the stored one and must still find it.
    EXPECT_TRUE(RapiDeleteFile("Radar\\FLARMNET.FLN", true));
    EXPECT_FALSE(fs::exists(FDevice.Flash() + "/Radar/Flarmnet.fln"));
    // Deleting a file that is already gone counts as a failure, not as done.
    EXPECT_FALSE(RapiDeleteFile("Radar\\Flarmnet.fln", true));
    EXPECT_FALSE(RapiDeleteFile("Radar", true));
    EXPECT_TRUE(fs::is_directory(FDevice.Flash() + "/Radar"));
}

TEST_F(RapiTest, ForceDirectoriesCreatesMissingParentsFirst) {
    // Neither level exists yet, so the parent must be made before its child.
    EXPECT_TRUE(RapiForceDirectories("Airfields and Airspace\\Soarix Cloud", true));
    EXPECT_TRUE(fs::is_directory(FDevice.Flash() + "/Airfields and Airspace/Soarix Cloud"));

    // Existing folders, in any letter case, are left alone; only the rest is made.
    EXPECT_TRUE(RapiForceDirectories("\\ResidentFlash\\AIRFIELDS AND AIRSPACE\\New\\", true));
    EXPECT_TRUE(fs::is_directory(FDevice.Flash() + "/Airfields and Airspace/New"));
    // Catches a second folder made in the caller's spelling on a host file system that tells case
    // apart.
    EXPECT_FALSE(fs::exists(FDevice.Flash() + "/AIRFIELDS AND AIRSPACE"));

    // A file in the way cannot become a folder.
    FDevice.WriteFile("Maps", "not a folder");
    // The parent exists but is a file, so an existence check alone is not enough to go on.
    EXPECT_FALSE(RapiForceDirectories("Maps\\Europe", true));
}

TEST_F(RapiTest, ListsMatchingEntriesAsDevicePaths) {
    FDevice.WriteFile("Airspace/alps.CIT", "a");
    FDevice.WriteFile("Airspace/Baltic.cit", "b");
    FDevice.WriteFile("Airspace/readme.txt", "c");
    fs::create_directories(FDevice.Flash() + "/Airspace/old.cit");

    // The folder appears as the caller spelled it, the entries as they are stored. Order is by
    // byte value, so the capital B (66) comes before the small a (97). A folder that matches the
    // mask is listed as well.
    EXPECT_EQ(RapiListFiles("airspace", "*.cit", true),
              (std::vector<std::string>{"\\ResidentFlash\\airspace\\Baltic.cit",
                                        "\\ResidentFlash\\airspace\\alps.CIT",
                                        "\\ResidentFlash\\airspace\\old.cit"}));
    // Three files and one folder, with no entries for the folder itself or its parent.
    EXPECT_EQ(RapiListFiles("\\ResidentFlash\\Airspace\\", "*.*", true).size(), 4u);
    EXPECT_TRUE(RapiListFiles("Airspace", "*.map", true).empty());
    EXPECT_TRUE(RapiListFiles("Missing", "*.*", true).empty());
    EXPECT_TRUE(RapiListFiles("Airspace", "*.*", false).empty()) << "no session held";
}

} // namespace
} // namespace pelto
