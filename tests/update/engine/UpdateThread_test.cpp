/*
 * Runs whole updates against a local test server and checks what is left on the device, which
 * states were reported and what was logged. A typical test puts old files on the device, fills the
 * shared update record, builds an UpdateRun on the shared device and record, and runs it to its
 * end. Most tests run twice, once on a drive folder and once on an emulated ActiveSync device;
 * those that need links or a vanishing folder use the drive alone. Failures come from faults set
 * on the server or obstacles placed on the device, and have to be in place before the run starts.
 */
#include "device/activesync/Rapi.h"
#include "foundation/FileUtils.h"
#include "tests/support/BothConnectionsTest.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"
#include "tests/update/UpdateRun.h"
#include "update/engine/UpdateThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace pelto {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using States = std::vector<TUpdateState>;

// Initialised with the program's other globals, so the emulator is chosen before a test body or
// SetUp calls LoadRapi(). Tests that load the Remote API assert this value first.
const bool GEmulator = test::UseRapiEmulator();

// Expected bytes come from the server's own content folder, so tests need no copy of them. Path
// has no leading slash here, as in "airspace/Alps_2024-06-01.cub", while Requested() and
// AddFault() take one.
std::string Online(const std::string& Path) {
    return test::ReadFile(test::VendorServer::DemoContentFolder() + "/" + Path);
}

// A folder that is missing or cannot be opened gives an empty list, because the error code stops
// the iterator from throwing on construction. An empty result therefore does not show that the
// folder exists. Subfolders and leftover temporary files are listed too, so comparing the whole
// list also catches stray entries.
Names SortedNames(const std::string& Folder) {
    Names names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Folder, error))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified. The sort is by byte value, so expected lists must put
    // capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

bool Requested(const test::VendorServer& Server, const std::string& Path) {
    const auto requests = Server.Requests();
    return std::any_of(requests.begin(), requests.end(), [&](const std::string& r) {
        // The spaces on both sides make the whole path match: "/Maps/a.cit" is found in "GET
        // /Maps/a.cit HTTP/1.1" but not in a request for "/Maps/a.cit.old" or "/x/Maps/a.cit".
        return r.find(" " + Path + " ") != std::string::npos;
    });
}

// One device (a drive folder, or the emulated device on ActiveSync) and one update record.
class UpdateThreadTest : public test::BothConnectionsTest {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        EnableLog();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so without the emulator
        // neither LoadRapi() nor an update runs.
        ASSERT_TRUE(GEmulator);
        LoadRapi();
        FServer.UseAsVendor();
        FDev.SoftwareType = otRegular;
        FDev.SoftwareVersion = 6.0;
        // The drive letter selects the connection: "0" stands for the ActiveSync device, a folder
        // path for a drive.
        FDev.DriveLetter = ActiveSync() ? "0" : FDrive.Path();
    }
    void TearDown() override {
        if (ActiveSync()) {
            // Checked after the test body, when its local UpdateRun is gone. It holds for failed
            // and cancelled updates as well: an error path that forgets to close a file on the
            // device fails here.
            EXPECT_EQ(test::EmulatorOpenFiles(), 0);
        }
        TempDataFolderTest::TearDown();
    }

    // Takes the same relative path with forward slashes on both connections, so a test can set up
    // its device without asking which one it runs on.
    std::string Put(const std::string& Relative, const std::string& Content) const {
        return ActiveSync() ? FDevice.WriteFile(Relative, Content)
                            : FDrive.WriteFile(Relative, Content);
    }
    // Call it before building the UpdateRun. UpdateVersion is left as it was, so software tests
    // set it themselves afterwards.
    void Prepare(TUpdateType Kind, const Names& Files) {
        FUpt.UpdateType = Kind;
        FUpt.UpdateFiles = Files;
    }

    test::VendorServer FServer;
    // Source folder for installers, apart from the device. A software update is given the full
    // path of a local file, while the other kinds used here are given names to fetch from the
    // server.
    test::TempFolder FLocal;
};

INSTANTIATE_TEST_SUITE_P(BothConnections, UpdateThreadTest, ::testing::Values(ctUSB, ctAS),
                         test::ConnectionName);

// The installer is already on this computer, so no usDownloading state is expected, and success
// ends in usRebootNeeded instead of usUpToDate. The device's version moves from 6.0 to 6.12 with
// the success, and the exact listing of the root shows that no temporary file stays behind.
TEST_P(UpdateThreadTest, SoftwareUpdateWritesTheInstallerToTheRoot) {
    const std::string installer = FLocal.WriteFile("UpdatePelto.exe", std::string(100000, 'i'));
    Prepare(utVersion, {installer});
    FUpt.UpdateVersion = 6.12;
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_TRUE(run.RunToEnd());
    EXPECT_TRUE(run.FinishedOnUi);
    EXPECT_FALSE(run.OffThread);
    EXPECT_EQ(test::ReadFile(OnDevice("UpdatePelto.exe")), std::string(100000, 'i'));
    EXPECT_DOUBLE_EQ(FDev.SoftwareVersion, 6.12);
    EXPECT_EQ(run.States, (States{usUpdating, usRebootNeeded}));
    EXPECT_EQ(SortedNames(Root()), Names{"UpdatePelto.exe"});
}

TEST_P(UpdateThreadTest, AirspaceUpdateReplacesTheOlderFilesOfItsRegions) {
    // The region is the part of the name before the date and is matched without regard to case:
    // ALPS_2024-05-15.CUB gives way to Alps_2024-06-01.cub. Sweden is not among the updated
    // regions, so its file stays.
    Put("Airfields and Airspace/Soarix Cloud/ALPS_2024-05-15.CUB", "old alps");
    Put("Airfields and Airspace/Soarix Cloud/Sweden_2024-01-01.cub", "other region");
    const Names files = {"Alps_2024-06-01.cub", "Germany_2024-06-01.cub", "Finland_2024-04-20.cub"};
    Prepare(utAirspace, files);
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_TRUE(run.RunToEnd());
    const std::string folder = OnDevice("Airfields and Airspace/Soarix Cloud");
    EXPECT_EQ(SortedNames(folder), (Names{"Alps_2024-06-01.cub", "Finland_2024-04-20.cub",
                                          "Germany_2024-06-01.cub", "Sweden_2024-01-01.cub"}));
    for (const std::string& name : files)
        EXPECT_EQ(test::ReadFile(folder + "/" + name), Online("airspace/" + name)) << name;
    // Progress counts files begun, in whole percent: with three files, 0/3, 1/3 and 2/3 give 0, 33
    // and 66. Downloads are finished before the first copy starts, and the count then begins again
    // at 0. The last state keeps the 66 of the third file; there is no step to 100.
    const std::vector<std::pair<TUpdateState, int>> expected = {
        {usDownloading, 0}, {usDownloading, 33}, {usDownloading, 66}, {usUpdating, 0},
        {usUpdating, 33},   {usUpdating, 66},    {usUpToDate, 66}};
    EXPECT_EQ(run.Percents, expected);
}

TEST_P(UpdateThreadTest, AFailedAirspaceDownloadLeavesTheDeviceAlone) {
    Put("Airfields and Airspace/Soarix Cloud/Alps_2024-05-15.cub", "old alps");
    const std::string stale = FDev.GetDownloadFolder(utAirspace) + "/Finland_2024-04-20.cub";
    // A leftover in the download folder must not pass for a fresh download. It has to be gone at
    // the end even though its own download is never reached.
    std::ofstream(stale) << "stale copy";
    FServer.AddFault("/airspace/Germany_2024-06-01.cub", "status=404");
    Prepare(utAirspace,
            {"Alps_2024-06-01.cub", "Germany_2024-06-01.cub", "Finland_2024-04-20.cub"});
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(run.RunToEnd());
    // Germany is second in the list and its failure ends the downloading, so Finland is not asked
    // for. Alps was fetched before that, yet its new file must not reach the device: airspace
    // files are copied only after the whole set has arrived.
    EXPECT_FALSE(Requested(FServer, "/airspace/Finland_2024-04-20.cub"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(SortedNames(OnDevice("Airfields and Airspace/Soarix Cloud")),
              Names{"Alps_2024-05-15.cub"});
    EXPECT_EQ(run.States.back(), usAvailable);
}

// Old files are found whatever the case of their extension, so both .fln and .FLN go. Unlike the
// software update, this one passes through usDownloading and usReady before usUpdating.
TEST_P(UpdateThreadTest, FlarmUpdateLeavesOnlyTheNewFile) {
    Put("Radar/20130515.fln", "old");
    Put("Radar/20130601.FLN", "older");
    Prepare(utFlarm, {"20240601.fln"});
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_TRUE(run.RunToEnd());
    EXPECT_EQ(SortedNames(OnDevice("Radar")), Names{"20240601.fln"});
    EXPECT_EQ(test::ReadFile(OnDevice("Radar/20240601.fln")), Online("files/20240601.fln"));
    EXPECT_EQ(run.States, (States{usDownloading, usReady, usUpdating, usUpToDate}));
}

TEST_P(UpdateThreadTest, AFailedFlarmCopyKeepsTheOldFiles) {
    Put("Radar/20130515.fln", "old");
    Put("Radar/20130601.fln", "older");
    // Each connection needs its own way to fail: the emulated device cuts the write short, while
    // on a drive a folder in place of the temporary file keeps it from being opened.
    if (ActiveSync())
        FDevice.ShortWriteAfter(10);
    else // a folder where the copy's temporary file would go
        fs::create_directories(OnDevice("Radar/20240601.fln.pelto-part"));
    Prepare(utFlarm, {"20240601.fln"});
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(run.RunToEnd());
    // Single names are looked up instead of comparing the whole list, because on a drive the
    // blocking .pelto-part folder may itself still be listed.
    const Names left = SortedNames(OnDevice("Radar"));
    EXPECT_TRUE(std::count(left.begin(), left.end(), "20130515.fln"));
    EXPECT_TRUE(std::count(left.begin(), left.end(), "20130601.fln"));
    EXPECT_FALSE(std::count(left.begin(), left.end(), "20240601.fln"));
    EXPECT_EQ(run.States.back(), usAvailable);
}

// A region's older file goes only once its new file is in place.
TEST_P(UpdateThreadTest, AFailedAirspaceCopyKeepsTheRegionsOldFile) {
    Put("Airfields and Airspace/Soarix Cloud/Alps_2024-05-15.cub", "old alps");
    if (ActiveSync())
        FDevice.ShortWriteAfter(10);
    else // a folder where the copy's temporary file would go
        fs::create_directories(
            OnDevice("Airfields and Airspace/Soarix Cloud/Alps_2024-06-01.cub.pelto-part"));
    Prepare(utAirspace, {"Alps_2024-06-01.cub"});
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(run.RunToEnd());
    const std::string folder = OnDevice("Airfields and Airspace/Soarix Cloud");
    EXPECT_EQ(test::ReadFile(folder + "/Alps_2024-05-15.cub"), "old alps");
    EXPECT_FALSE(FileExists(folder + "/Alps_2024-06-01.cub"));
    EXPECT_EQ(run.States.back(), usAvailable);
}

// Europe.cit stays although it is not in the update, since it is a standard map; Custom.cit is not
// and goes. Once Africa.cit joins Europe.cit, the two replace europe_africa.cit in the root.
// SouthAmerica.cit alone does not replace AMERICAS.CIT, so that file stays.
TEST_P(UpdateThreadTest, MapUpdateRemovesStrangersAndReplacedCombinedFiles) {
    Put("Maps/Custom.cit", "not a standard map");
    Put("Maps/Europe.cit", Online("cit/Pelto6/Europe.cit"));
    Put("europe_africa.cit", "combined");
    Put("AMERICAS.CIT", "combined, partners missing");
    Prepare(utMaps, {"Africa.cit", "SouthAmerica.cit"});
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_TRUE(run.RunToEnd());
    EXPECT_EQ(SortedNames(OnDevice("Maps")),
              (Names{"Africa.cit", "Europe.cit", "SouthAmerica.cit"}));
    EXPECT_EQ(test::ReadFile(OnDevice("Maps/Africa.cit")), Online("cit/Pelto6/Africa.cit"));
    EXPECT_FALSE(fs::exists(OnDevice("europe_africa.cit")));
    EXPECT_TRUE(fs::exists(OnDevice("AMERICAS.CIT")));
    // The index counts from zero, so 1 is the second and last of the two maps.
    EXPECT_EQ(FDev.UpdProgress[utMaps].FileIndex, 1);
    EXPECT_EQ(run.States.back(), usUpToDate);
}

// A map much smaller than the device's replaces it only once the server answers a range
// for it: one that answers everything whole may be a captive portal. Where the size on the
// device cannot be read (the Remote API), the map is taken as it comes.
TEST_P(UpdateThreadTest, AMuchSmallerMapReplacesTheDevicesOnlyWhenARangeShowsItIsTheMap) {
    const std::string big(100000, 'M');
    Put("Maps/Africa.cit", big);
    Prepare(utMaps, {"Africa.cit"});
    // The server now sends the whole file even when asked for a range. On a drive the update must
    // then fail and leave the 100000 bytes in place; on ActiveSync it succeeds.
    FServer.AddFault("/cit/Pelto6/Africa.cit", "ignore_range=1");
    {
        test::UpdateRun run(FUi, FDev, FUpt);
        EXPECT_EQ(run.RunToEnd(), ActiveSync());
        EXPECT_EQ(test::ReadFile(OnDevice("Maps/Africa.cit")),
                  ActiveSync() ? Online("cit/Pelto6/Africa.cit") : big);
    }
    // Removes the fault, so ranges are answered again and the same update now succeeds on a drive
    // too. The first run ended with its block, so two runs are not attached to the device at once.
    FServer.Clear();
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_TRUE(run.RunToEnd());
    EXPECT_EQ(test::ReadFile(OnDevice("Maps/Africa.cit")), Online("cit/Pelto6/Africa.cit"));
}

// Maps are independent of each other, unlike an airspace set: the failure of the second still lets
// the third through, and the stranger is removed all the same. The update as a whole reports
// failure.
TEST_P(UpdateThreadTest, AFailedMapDownloadDoesNotStopTheOthers) {
    Put("Maps/Custom.cit", "not a standard map");
    FServer.AddFault("/cit/Pelto6/NorthAsia.cit", "status=500");
    Prepare(utMaps, {"Africa.cit", "NorthAsia.cit", "SouthAmerica.cit"});
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(run.RunToEnd());
    EXPECT_EQ(SortedNames(OnDevice("Maps")), (Names{"Africa.cit", "SouthAmerica.cit"}));
    EXPECT_EQ(run.States.back(), usAvailable);
}

// The connection ends after part of the map has been sent. The empty listing rules out both a
// short Africa.cit and a leftover under a temporary name.
TEST_P(UpdateThreadTest, AServerDyingMidDownloadLeavesNothingHalfWritten) {
    fs::create_directories(OnDevice("Maps"));
    FServer.AddFault("/cit/Pelto6/Africa.cit", "cut=20000");
    Prepare(utMaps, {"Africa.cit"});
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(run.RunToEnd());
    EXPECT_TRUE(SortedNames(OnDevice("Maps")).empty());
    EXPECT_EQ(run.States.back(), usAvailable);
}

TEST_P(UpdateThreadTest, ACancelBetweenMapFilesEndsWithFalse) {
    fs::create_directories(OnDevice("Maps")); // made by the maps check
    FServer.AddFault("/cit/Pelto6/NorthAsia.cit", "stall_ms=20000");
    Prepare(utMaps, {"Africa.cit", "NorthAsia.cit", "SouthAmerica.cit"});
    test::UpdateRun run(FUi, FDev, FUpt);
    run.Start();
    // Seeing the request for NorthAsia.cit fixes the moment of the cancel: Africa.cit is already
    // on the device and the second download is held by the stall.
    test::WaitUntil([&] { return Requested(FServer, "/cit/Pelto6/NorthAsia.cit"); },
                    std::chrono::seconds(20));
    const auto started = std::chrono::steady_clock::now();
    run.Cancel();
    // The server holds its answer for 20 seconds, so a Cancel() that waited for it would exceed
    // the limit of 5. It has to break off the running download.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(run.Wait(std::chrono::seconds(1)));
    EXPECT_FALSE(run.Result);
    EXPECT_EQ(SortedNames(OnDevice("Maps")), Names{"Africa.cit"});
    EXPECT_FALSE(Requested(FServer, "/cit/Pelto6/SouthAmerica.cit"));
    EXPECT_EQ(FDev.UpdProgress[utMaps].State, usAvailable);
}

TEST_P(UpdateThreadTest, ADownloadFolderThatCannotBeMadeFailsTheUpdate) {
    // The folder may already exist, and a file cannot take its name until it is gone. With a plain
    // file there, creating the download folder fails.
    fs::remove_all(AppFolder() + "/Maps");
    std::ofstream(AppFolder() + "/Maps") << "a file where the folder belongs";
    Prepare(utMaps, {"Africa.cit"});
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(run.RunToEnd());
    EXPECT_EQ(run.States.back(), usAvailable);
}

// For tests that remove the drive folder or place symbolic links on it, which takes a real file
// system. GoogleTest does not repeat the TEST_P cases of the base class for a derived fixture;
// only those written for this one run here.
class DriveUpdateTest : public UpdateThreadTest {};
INSTANTIATE_TEST_SUITE_P(Drive, DriveUpdateTest, ::testing::Values(ctUSB));

TEST_P(DriveUpdateTest, ADrivePulledDuringTheCopyLeavesNothingBehind) {
    const std::string installer = FLocal.WriteFile("UpdatePelto.exe", std::string(400000, 'i'));
    Prepare(utVersion, {installer});
    FUpt.UpdateVersion = 6.12;
    test::UpdateRun run(FUi, FDev, FUpt);
    // Taken after the run is built, so it is the handler the run depends on. The replacement has
    // to call it, or run.States would miss the changes checked at the end.
    const TNotifyEvent record = FDev.Changed;
    bool pulled = false;
    FDev.Changed = [&](TObject* Sender) {
        record(Sender);
        // The folder is removed once only. If the update made it anew, a second removal would hide
        // that from the check below.
        if (!pulled && FDev.UpdProgress[utVersion].State == usUpdating) {
            pulled = true;
            fs::remove_all(FDrive.Path());
        }
    };
    EXPECT_FALSE(run.RunToEnd());
    EXPECT_TRUE(pulled);
    EXPECT_FALSE(fs::exists(FDrive.Path()));
    // The new version is recorded only for a completed copy, so the device still counts as 6.0.
    EXPECT_DOUBLE_EQ(FDev.SoftwareVersion, 6.0);
    EXPECT_EQ(run.States.back(), usAvailable);
}

TEST_P(DriveUpdateTest, UnsafeServerNamesNeverLeaveTheirFolder) {
    Prepare(utFlarm, {"../../escaped.fln"});
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(run.RunToEnd());
    Prepare(utAirspace, {"../Alps_2024-06-01.cub"});
    test::UpdateRun second(FUi, FDev, FUpt);
    EXPECT_FALSE(second.RunToEnd());
    EXPECT_FALSE(fs::exists(AppFolder() + "/escaped.fln"));
    // Covers both runs: a name with ".." is refused before anything is asked of the server, not
    // merely when the file is saved.
    EXPECT_TRUE(FServer.Requests().empty());
}

// A content folder that is a link to a folder off the device: nothing there is written or
// deleted, and the update fails with a log line.
TEST_P(DriveUpdateTest, ALinkedContentFolderIsNotFollowed) {
    // Each Outside file is one that the update would delete from an ordinary folder: an older
    // Flarm file, an older file of the same region, a map that is not standard. In the airspace
    // case the link is the parent of the folder written to, so checking the last folder alone
    // would not be enough.
    const struct {
        TUpdateType Kind;
        const char* Link;
        const char* Outside;
        Names Files;
    } cases[] = {
        {utFlarm, "Radar", "20130515.fln", {"20240601.fln"}},
        {utAirspace,
         "Airfields and Airspace",
         "Soarix Cloud/Alps_2024-05-15.cub",
         {"Alps_2024-06-01.cub"}},
        {utMaps, "Maps", "Custom.cit", {"Africa.cit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        const test::TempFolder outside;
        outside.WriteFile(c.Outside, "must survive");
        fs::create_directory_symlink(outside.Path(), OnDevice(c.Link));
        Prepare(c.Kind, c.Files);
        test::UpdateRun run(FUi, FDev, FUpt);
        EXPECT_FALSE(run.RunToEnd());
        EXPECT_EQ(test::ReadFile(outside.Path() + "/" + c.Outside), "must survive");
        // Together with the content check, a count of one shows that nothing was added. Folders
        // such as "Soarix Cloud" are not counted.
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(outside.Path()))
            count += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(count, 1u);
        EXPECT_NE(LogText().find(OnDevice(c.Link) + " is a symbolic link"), std::string::npos);
        // Removes the link itself, not what it points to, so the next case starts without it.
        fs::remove(OnDevice(c.Link));
    }
}

// A link under the temporary name of a write must not carry the write off the device.
TEST_P(DriveUpdateTest, ADanglingPartialLinkIsNotWrittenThrough) {
    const test::TempFolder outside;
    const std::string target = outside.Path() + "/created";
    Put("Radar/20130515.fln", "old");
    // The target does not exist. Opening such a link for writing in the ordinary way would create
    // the file outside the device.
    fs::create_symlink(target, OnDevice("Radar/20240601.fln.pelto-part"));
    Prepare(utFlarm, {"20240601.fln"});
    test::UpdateRun run(FUi, FDev, FUpt);
    EXPECT_FALSE(run.RunToEnd());
    // symlink_status() does not follow links, so a link left at the target would be noticed as
    // well.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_TRUE(fs::is_symlink(OnDevice("Radar/20240601.fln.pelto-part")));
    EXPECT_EQ(test::ReadFile(OnDevice("Radar/20130515.fln")), "old");
}

class OtherUpdateTest : public test::TempDataFolderTest {
  protected:
    // The program's own update to Version, as the connection thread starts it.
    bool RunAppUpdate(const std::string& Version) {
        TPeltoInfo dev;
        test::OwnedUpdateInfo owned;
        owned.Info->UpdateType = utAppVersion;
        owned.Info->UpdateFiles = {Version};
        test::UpdateRun run(FUi, dev, *owned.Info);
        return run.RunToEnd();
    }

    test::DispatcherThread FUi;
};

// The package manager installs the program's own update: an update thread fetches nothing
// for it and fails.
TEST_F(OtherUpdateTest, TheProgramsOwnUpdateIsNoDownload) {
    test::VendorServer server;
    server.UseAsVendor();
    EXPECT_FALSE(RunAppUpdate("2.4"));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(AppFolder() + "/AppVersion"));
}

// The emulated device turns the session away, so the update goes straight to usAvailable without a
// download state, and not even the Maps folder is made on the device.
TEST_F(OtherUpdateTest, ARefusedActiveSyncSessionRunsNothing) {
    ASSERT_TRUE(GEmulator);
    LoadRapi();
    test::EmulatedDevice device;
    device.Refuse("1");
    TPeltoInfo dev;
    dev.DriveLetter = "0";
    test::OwnedUpdateInfo owned;
    TPeltoUpdateInfo& upt = *owned.Info;
    upt.UpdateType = utMaps;
    upt.UpdateFiles = {"Africa.cit"};
    test::UpdateRun run(FUi, dev, upt);
    EXPECT_FALSE(run.RunToEnd());
    EXPECT_EQ(run.States, States{usAvailable});
    EXPECT_FALSE(fs::exists(device.Flash() + "/Maps"));
}

// Compares objects, not their contents: a second device with the same drive letter does not match,
// and neither does another record. The thread is not started here.
TEST_F(OtherUpdateTest, EqualsUpdateIsIdentity) {
    const auto dev = std::make_shared<TPeltoInfo>();
    TPeltoInfo sameDrive;
    dev->DriveLetter = sameDrive.DriveLetter = "/media/x/PELTO";
    test::OwnedUpdateInfo upt, other;
    TUpdateThread thread(nullptr, dev, upt.Record);
    EXPECT_TRUE(thread.EqualsUpdate(dev.get(), upt.Info));
    EXPECT_FALSE(thread.EqualsUpdate(&sameDrive, upt.Info));
    EXPECT_FALSE(thread.EqualsUpdate(dev.get(), other.Info));
}

TEST_F(OtherUpdateTest, TheThreadHoldsTheDeviceAndRecordUntilFreed) {
    auto dev = std::make_shared<TPeltoInfo>();
    auto upt = std::make_shared<TPeltoUpdateInfo>();
    const std::weak_ptr<TPeltoInfo> devSeen = dev;
    const std::weak_ptr<TPeltoUpdateInfo> uptSeen = upt;
    // Both pointers are moved in, so the test keeps no owner of its own. A copy kept here would
    // hold the objects alive and the checks below would prove nothing.
    auto thread = std::make_unique<TUpdateThread>(nullptr, std::move(dev), std::move(upt));
    // The window let go of the row and the pass of its record: the thread still reports to them.
    EXPECT_FALSE(devSeen.expired());
    EXPECT_FALSE(uptSeen.expired());
    thread.reset();
    EXPECT_TRUE(devSeen.expired());
    EXPECT_TRUE(uptSeen.expired());
}

// The owner waits for the end of an update (the repair wizard, pelto-cli --once): a device
// change handler that throws at the end must not keep it from hearing of it.
TEST_F(OtherUpdateTest, AThrowingChangeHandlerStillLetsTheOwnerKnowOfTheEnd) {
    EnableLog();
    const test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    TPeltoInfo dev;
    dev.DriveLetter = drive.Path();
    test::OwnedUpdateInfo owned;
    owned.Info->UpdateType = utAirspace; // no file to fetch: ends without a server
    test::UpdateRun run(FUi, dev, *owned.Info);
    // Set after the run is built, this takes the place of the run's own handler. The final state
    // is therefore read from the device and not from run.States.
    dev.Changed = [](TObject*) { throw std::runtime_error("the handler failed"); };
    EXPECT_TRUE(run.RunToEnd());
    EXPECT_TRUE(run.FinishedOnUi);
    EXPECT_EQ(dev.UpdProgress[utAirspace].State, usUpToDate);
    EXPECT_NE(LogText().find("reporting its end failed: the handler failed"), std::string::npos)
        << LogText();
}

} // namespace
} // namespace pelto
