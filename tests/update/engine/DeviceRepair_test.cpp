/*
 * Runs repairs on a test device reached either as a drive folder or over ActiveSync through the
 * emulated Remote API, and checks what they leave there. A test puts files on the device, runs the
 * repair for a chosen kind to its end, and then looks at the files, at the shared device and
 * update records, and often at what a fresh identification finds. Those two records belong to the
 * fixture and a successful repair rewrites them, so a test that repairs more than once has to
 * reset the update type. Cases that work on the drive folder directly have a fixture of their own,
 * run for USB alone.
 */
#include "device/VersionInfo.h"
#include "device/activesync/ActiveSyncVersionInfo.h"
#include "device/activesync/Rapi.h"
#include "device/drive/DriveIdentification.h"
#include "foundation/FileUtils.h"
#include "tests/support/BothConnectionsTest.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/Unowned.h"
#include "tests/update/UpdateRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

namespace pelto {
namespace {

namespace fs = std::filesystem;

const bool GEmulator = test::UseRapiEmulator();

// Kind and version that identification finds on the device afterwards.
struct TFound {
    // These defaults come back when no device was identified, so a comparison with a real kind
    // then fails.
    double Version = 0;
    TPeltoType Kind = otUnknown;
};

class DeviceRepairTest : public test::BothConnectionsTest {
  protected:
    // A fatal assertion here keeps the test body from running, so no repair is tried without the
    // emulator. The drive letter has to be the one identification reports, because Identify finds
    // the drive by comparing it.
    void SetUp() override {
        TempDataFolderTest::SetUp();
        ASSERT_TRUE(GEmulator);
        LoadRapi();
        FDev.DriveLetter = ActiveSync() ? "0" : DriveLetterOfRoot(FDrive.Path() + "/");
        FUpt.UpdateType = utRepair;
    }
    void TearDown() override {
        if (ActiveSync()) {
            test::ExpectEmulatorIdle();
        }
        TempDataFolderTest::TearDown();
    }

    // Missing parent folders are created and an existing file is overwritten. The stream is a
    // temporary, closed at the end of its statement, so the content is written out before a repair
    // can read it.
    void Put(const std::string& Relative, const std::string& Content) const {
        fs::create_directories(fs::path(OnDevice(Relative)).parent_path());
        std::ofstream(OnDevice(Relative), std::ios::binary) << Content;
    }
    void InstallExecutable(TPeltoType Kind) const {
        Put("2577/MSOARIX.EXE", test::ReadFile(test::PlaceholderExecutablePath(Kind)));
    }

    // Run must have been built on FUpt: the chosen kind is set there only now, after Run's
    // construction.
    bool RunRepair(TPeltoType Chosen, test::UpdateRun& Run) {
        FUpt.SoftwareType = Chosen;
        return Run.RunToEnd();
    }

    // Reads the device anew instead of relying on FDev, which the repair itself fills in. Over
    // ActiveSync the connection is closed again only if it was opened; for a drive, the search is
    // limited to this test's folder while the function runs.
    TFound Identify() const {
        TFound found;
        if (ActiveSync()) {
            if (RapiConnect(1000)) {
                EXPECT_TRUE(ReadDeviceVersionInfo(found.Version, found.Kind));
                RapiDisconnect();
            }
            return found;
        }
        const test::ScopedPeltoDrives drives(FDrive.Path());
        TPeltoInfoList devices;
        IdentifyPeltoDrives(devices);
        for (const auto& dev : devices) {
            if (dev->DriveLetter == FDev.DriveLetter) {
                found.Version = dev->SoftwareVersion;
                found.Kind = dev->SoftwareType;
            }
        }
        return found;
    }
};

INSTANTIATE_TEST_SUITE_P(BothConnections, DeviceRepairTest, ::testing::Values(ctUSB, ctAS),
                         test::ConnectionName);

TEST_P(DeviceRepairTest, ABareDeviceBecomesAPeltoOfTheChosenKind) {
    for (const TPeltoType kind : {otRegular, otPara3, otIGC}) {
        fs::remove_all(Root());
        fs::create_directories(Root());
        // The round before turned this record into a version update, as checked below, so it must
        // be made a repair again.
        FUpt.UpdateType = utRepair;
        test::UpdateRun run(FUi, FDev, FUpt);
        ASSERT_TRUE(RunRepair(kind, run)) << int(kind);
        EXPECT_TRUE(fs::is_directory(OnDevice("Settings")));
        EXPECT_TRUE(fs::is_regular_file(OnDevice("PELTO.NAV")));
        EXPECT_EQ(fs::file_size(OnDevice("PELTO.NAV")), 0u);
        EXPECT_EQ(test::ReadFile(OnDevice("2577/MSOARIX.EXE")),
                  test::ReadFile(test::PlaceholderExecutablePath(kind)));
        EXPECT_EQ(run.NewDeviceCalls, 1);
        EXPECT_EQ(FDev.SoftwareType, kind);
        EXPECT_DOUBLE_EQ(FDev.SoftwareVersion, 1.0);
        EXPECT_EQ(FUpt.UpdateType, utVersion);
        EXPECT_DOUBLE_EQ(FUpt.UpdateVersion, 2147483647.0);
        EXPECT_EQ(run.States.back(), usRebootNeeded);
        const TFound found = Identify();
        EXPECT_EQ(found.Kind, kind);
        EXPECT_DOUBLE_EQ(found.Version, 1.0);
    }
}

// With nothing to repair the run reports false, and neither the update type nor the device's kind
// is filled in. The Settings folder is still expected, although this test does not put one there.
TEST_P(DeviceRepairTest, AnIntactDeviceOfTheChosenKindIsLeftAlone) {
    Put("PELTO.NAV", "marker content");
    InstallExecutable(otPara3);
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(RunRepair(otPara3, run));
    EXPECT_EQ(run.NewDeviceCalls, 0);
    EXPECT_EQ(FUpt.UpdateType, utRepair);
    EXPECT_EQ(FDev.SoftwareType, otUnknown);
    EXPECT_EQ(test::ReadFile(OnDevice("PELTO.NAV")), "marker content");
    EXPECT_TRUE(fs::is_directory(OnDevice("Settings")));
}

TEST_P(DeviceRepairTest, SoftwareOfAnotherKindIsReplacedAndTheMarkerKept) {
    Put("PELTO.NAV", "marker content");
    InstallExecutable(otRegular);
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_TRUE(RunRepair(otIGC, run));
    EXPECT_EQ(test::ReadFile(OnDevice("PELTO.NAV")), "marker content");
    EXPECT_EQ(Identify().Kind, otIGC);
}

// The file has the two-letter signature of a Windows executable but no headers behind it, so its
// mere presence must not count as intact software.
TEST_P(DeviceRepairTest, ADamagedExecutableIsReplaced) {
    Put("PELTO.NAV", "");
    Put("2577/MSOARIX.EXE", "MZ but nothing else");
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_TRUE(RunRepair(otRegular, run));
    EXPECT_EQ(Identify().Kind, otRegular);
}

// The marker is missing here, yet none may be created: an unknown kind has to end the repair
// before its first write.
TEST_P(DeviceRepairTest, WithoutAKnownKindNothingIsTouched) {
    InstallExecutable(otRegular);
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(RunRepair(otUnknown, run));
    EXPECT_EQ(test::ReadFile(OnDevice("2577/MSOARIX.EXE")),
              test::ReadFile(test::PlaceholderExecutablePath(otRegular)));
    EXPECT_FALSE(fs::exists(OnDevice("PELTO.NAV")));
}

// GoogleTest instantiates parameters per suite name, so this subclass reuses the fixture without
// running its tests over ActiveSync.
class DriveRepairTest : public DeviceRepairTest {};
INSTANTIATE_TEST_SUITE_P(Drive, DriveRepairTest, ::testing::Values(ctUSB));

// The lower-case marker must be recognised, or the repair would add a second one beside it on a
// case-sensitive file system.
TEST_P(DriveRepairTest, AMarkerInOtherCaseCounts) {
    Put("pelto.nav", "");
    InstallExecutable(otRegular);
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(RunRepair(otRegular, run));
    EXPECT_FALSE(fs::exists(OnDevice("PELTO.NAV")));
}

// The drive letter was set during SetUp, so the repair still has a place to write to; creating
// parent folders there would bring the pulled drive back as a plain folder.
TEST_P(DriveRepairTest, APulledDriveIsNotRecreated) {
    fs::remove_all(FDrive.Path());
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(RunRepair(otRegular, run));
    EXPECT_FALSE(fs::exists(FDrive.Path()));
}

TEST_P(DriveRepairTest, ASuccessfulRepairWaitsForTheDeviceToBeFoundAgain) {
    // The owner here does nothing on NewPeltoDevice, so the full settling time passes.
    struct TQuietOwner : IUpdateThreadOwner {
        void NewPeltoDevice() override { ++Calls; }
        std::atomic<int> Calls{0};
    } owner;
    FUpt.SoftwareType = otRegular;
    std::promise<bool> finished;
    // The records stay the fixture's, so the thread has to be gone before the fixture is.
    auto thread = std::make_unique<TUpdateThread>(&owner, test::Unowned(FDev), test::Unowned(FUpt));
    thread->OnFinished = [&](TObject*, bool Success) { finished.set_value(Success); };
    const auto started = std::chrono::steady_clock::now();
    thread->Start();
    // The promise keeps its result, so the future may be taken even after the thread has finished.
    auto future = finished.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(future.get());
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(TUpdateThread::RepairSettleMs));
    EXPECT_EQ(owner.Calls.load(), 1);
    FUi.RunAndWait([&] { thread.reset(); }); // as its owner frees it
}

} // namespace
} // namespace pelto
