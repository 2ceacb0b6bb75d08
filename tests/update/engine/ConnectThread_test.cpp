#include "update/engine/ConnectThread.h"

#include "device/ComponentUSB.h"
#include "device/activesync/Rapi.h"
#include "foundation/FileUtils.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace pelto {
namespace {

using namespace std::chrono_literals;

// The Remote API is the emulator's; without a device its connection requests wait.
const bool GEmulator = test::UseRapiEmulator();

// What the connection thread reported, in order; written on the dispatcher thread.
struct Reports {
    std::mutex Lock;
    std::condition_variable Arrived;
    std::vector<std::string> Events;
    TPeltoInfoList Connected;
    std::vector<TPeltoInfo*> Gone;
    std::vector<TPeltoInfo*> DownloadProgressSeen;

    void Add(const std::string& Event) {
        std::lock_guard guard(Lock);
        Events.push_back(Event);
        Arrived.notify_all();
    }
    int Count(const std::string& Event) {
        std::lock_guard guard(Lock);
        return static_cast<int>(std::count(Events.begin(), Events.end(), Event));
    }
};

class ConnectThreadTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        EnableLog();
        FServer.UseAsVendor();
        FServer.OfferProgramVersion("2.4");
    }
    void TearDown() override {
        Stop();
        TempDataFolderTest::TearDown();
    }

    // The drives named in PELTO_DRIVES must be set before this.
    void Start(bool AutoDownload = true) {
        FUi.RunAndWait([&] {
            FConn = std::make_unique<TConnectThread>(600000, AutoDownload);
            FConn->OnDeviceConnected = [this](TObject*, const TPeltoInfoList& Devices) {
                for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
                    {
                        // The test body reads the list under the lock.
                        std::lock_guard guard(FReports.Lock);
                        FReports.Connected.push_back(dev);
                    }
                    dev->Changed = [this](TObject* Sender) {
                        auto* dev = static_cast<TPeltoInfo*>(Sender);
                        if (dev->UpdProgress[utVersion].State == usDownloading)
                            FReports.DownloadProgressSeen.push_back(dev);
                    };
                }
                FReports.Add("connected " + std::to_string(Devices.size()));
            };
            FConn->OnDeviceDisconnected = [this](TObject*, const TPeltoInfoList& Devices) {
                {
                    std::lock_guard guard(FReports.Lock);
                    for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
                        FReports.Gone.push_back(dev.get());
                        std::erase(FReports.Connected, dev);
                    }
                }
                FReports.Add("gone " + std::to_string(Devices.size()));
            };
            FConn->OnRefresh = [this](TObject*) { FReports.Add("refresh"); };
            FConn->OnVersionUpdateReady = [this](TObject*) { FReports.Add("version ready"); };
            FConn->OnAppUpdateReady = [this](TObject*) { FReports.Add("app ready"); };
            FConn->OnException = [this](TObject*, const std::exception&) {
                FReports.Add("exception");
            };
        });
        FConn->Start();
    }
    void Stop() {
        if (FConn)
            FUi.RunAndWait([&] { FConn.reset(); });
    }

    // Plugs in one device of Kind (a folder named in PELTO_DRIVES until the test ends),
    // starts the thread and waits for its first pass; the device reported, or nullptr.
    std::shared_ptr<TPeltoInfo> StartWithDevice(TPeltoType Kind, bool AutoDownload = true) {
        FDrive.emplace();
        FDrive->Install(Kind);
        FDrives.emplace(FDrive->Path());
        Start(AutoDownload);
        if (!WaitFor("refresh"))
            return nullptr;
        std::lock_guard guard(FReports.Lock);
        return FReports.Connected.empty() ? nullptr : FReports.Connected.front();
    }

    // Waits until Event has been reported Times times.
    bool WaitFor(const std::string& Event, int Times = 1, std::chrono::milliseconds Limit = 15s) {
        std::unique_lock guard(FReports.Lock);
        return FReports.Arrived.wait_for(guard, Limit, [&] {
            return std::count(FReports.Events.begin(), FReports.Events.end(), Event) >= Times;
        });
    }
    // Waits until the log holds Line: the loop writes some lines after the events it raises.
    bool WaitForLog(const std::string& Line, std::chrono::milliseconds Limit = 15s) {
        return test::WaitUntil([&] { return LogText().find(Line) != std::string::npos; }, Limit);
    }
    // A USB change as the user-interface thread's loop delivers it.
    void UsbChange(TUsbChange Change) {
        FUi.RunAndWait([&] { FConn->ComponentUsb().DeviceChange(Change, true); });
    }
    int RequestCount(const std::string& Request) {
        const auto requests = FServer.Requests();
        return static_cast<int>(std::count(requests.begin(), requests.end(), Request));
    }
    // Whether an airspace file itself (not the catalogue) has been asked for.
    bool AirspaceFileAsked() {
        const auto requests = FServer.Requests();
        return std::any_of(requests.begin(), requests.end(), [](const std::string& r) {
            return r.starts_with("GET /airspace/") && !r.starts_with("GET /airspace/airspaces");
        });
    }
    // Reads a device's state on the user-interface thread, where the window reads it.
    TUpdateState State(const std::shared_ptr<TPeltoInfo>& Dev, TUpdateType Kind) {
        TUpdateState state = usNone;
        FUi.RunAndWait([&] { state = Dev->UpdProgress[Kind].State; });
        return state;
    }
    std::string InstallerPath(const std::string& Kind) const {
        return AppFolder() + "/Version/" + Kind + "/UpdatePelto.exe";
    }

    test::VendorServer FServer;
    test::DispatcherThread FUi;
    Reports FReports;
    std::unique_ptr<TConnectThread> FConn;
    std::optional<test::PeltoDriveFolder> FDrive;
    std::optional<test::ScopedPeltoDrives> FDrives;
};

TEST_F(ConnectThreadTest, FirstPassReportsPluggedDeviceAndFetchesItsInstaller) {
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    test::ScopedPeltoDrives drives(drive.Path());
    Start();

    ASSERT_TRUE(WaitFor("version ready"));
    {
        std::lock_guard guard(FReports.Lock);
        const std::vector<std::string> first(FReports.Events.begin(), FReports.Events.begin() + 3);
        EXPECT_EQ(first, (std::vector<std::string>{"connected 1", "refresh", "version ready"}));
    }
    const std::shared_ptr<TPeltoInfo> dev = FReports.Connected.at(0);
    EXPECT_EQ(State(dev, utVersion), usReady);
    EXPECT_EQ(State(dev, utAirspace), usAvailable);
    EXPECT_TRUE(FileExists(InstallerPath("Pelto")));
    FUi.RunAndWait([&] {
        ASSERT_NE(dev->Update[utVersion], nullptr);
        EXPECT_EQ(dev->Update[utVersion]->UpdateFiles,
                  std::vector<std::string>{InstallerPath("Pelto")});
    });
    // The device stays: later passes report nothing new and keep its object and states.
    UsbChange(TUsbChange::Arrival);
    ASSERT_TRUE(WaitFor("refresh", 3));
    EXPECT_EQ(FReports.Count("connected 1"), 1);
    EXPECT_EQ(FReports.Count("gone 1"), 0);
    EXPECT_EQ(State(dev, utVersion), usReady);
    EXPECT_EQ(RequestCount("GET /pelto/UpdatePelto.exe -"), 1);
    EXPECT_TRUE(WaitForLog("[ConThrd] USB connected"));
    for (const char* line :
         {"[ConThrd] Checking for Pelto devices", "[ConThrd] Checking for latest PU version",
          "[ConThrd] Latest PU version is 2.4", "[ConThrd] Parsing PU version (2.4)",
          // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split for its length
          "[ConThrd] PU version (2.4) is newer; the package manager installs it from the "
          "vendor's repository"})
        EXPECT_TRUE(WaitForLog(line)) << line;
}

// Otherwise the row would offer an update that has nothing to install until a re-plug.
TEST_F(ConnectThreadTest, AFailedInstallerDownloadIsTriedAgainInALaterPass) {
    FServer.AddFault("/pelto/UpdatePelto.exe", "status=500&times=1");
    const std::shared_ptr<TPeltoInfo> dev = StartWithDevice(otRegular);
    ASSERT_NE(dev, nullptr);
    test::WaitUntil([&] { return FConn->CompletedPasses() != 0; });
    EXPECT_EQ(State(dev, utVersion), usAvailable);
    FUi.RunAndWait([&] { EXPECT_TRUE(dev->Update[utVersion]->UpdateFiles.empty()); });
    EXPECT_EQ(FReports.Count("version ready"), 1); // raised after a failed download too

    UsbChange(TUsbChange::Arrival);
    ASSERT_TRUE(WaitFor("version ready", 2));
    EXPECT_EQ(State(dev, utVersion), usReady);
    EXPECT_TRUE(FileExists(InstallerPath("Pelto")));
    EXPECT_EQ(RequestCount("GET /pelto/UpdatePelto.exe -"), 2);
    EXPECT_EQ(FReports.Count("connected 1"), 1);
}

// What a broken installer download left must not pass for the installer (a repair takes the
// file it finds once an installer of that kind was fetched).
TEST_F(ConnectThreadTest, ABrokenInstallerDownloadLeavesNoFile) {
    FServer.AddFault("/pelto/UpdatePelto.exe", "cut=10&method=GET");
    const std::shared_ptr<TPeltoInfo> dev = StartWithDevice(otRegular);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(WaitFor("version ready"));
    EXPECT_EQ(State(dev, utVersion), usAvailable);
    EXPECT_FALSE(FileExists(InstallerPath("Pelto")));
}

TEST_F(ConnectThreadTest, UnpluggedDeviceIsReportedGoneWithinTwoSeconds) {
    const std::shared_ptr<TPeltoInfo> dev = StartWithDevice(otIGC, false);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(test::WaitUntil([&] { return FConn->Asleep(); }));

    std::filesystem::remove_all(FDrive->Path());
    // The loop sleeps ten minutes between passes: only the USB notice can wake it in time.
    UsbChange(TUsbChange::RemoveComplete);
    ASSERT_TRUE(WaitFor("gone 1", 1, 5s));
    EXPECT_EQ(FReports.Gone, std::vector<TPeltoInfo*>{dev.get()});
    EXPECT_NE(LogText().find("[ConThrd] USB disconnected"), std::string::npos);
}

TEST_F(ConnectThreadTest, ActiveSyncComingAndGoingEndsTheSleepWithoutAUsbNotice) {
    ASSERT_TRUE(GEmulator);
    LoadRapi();
    test::EmulatedDevice device;
    device.InstallExecutable(test::PlaceholderBuild("mSoarix"));
    device.Unplug();
    Start(false);
    ASSERT_TRUE(WaitFor("refresh"));
    EXPECT_EQ(FReports.Count("connected 1"), 0);
    // The loop sleeps ten minutes between passes; the held connection request wakes it.
    ASSERT_TRUE(test::WaitUntil([&] { return FConn->Asleep(); }));
    device.PlugIn();
    ASSERT_TRUE(WaitFor("connected 1", 1, 5s));
    {
        std::lock_guard guard(FReports.Lock);
        ASSERT_EQ(FReports.Connected.size(), 1u);
        EXPECT_EQ(FReports.Connected.front()->DriveLetter, "0");
    }
    // Leaving sends nothing: it is found by asking, within about two seconds.
    device.Unplug();
    ASSERT_TRUE(WaitFor("gone 1", 1, 5s));
    EXPECT_EQ(LogText().find("USB connected"), std::string::npos);
}

TEST_F(ConnectThreadTest, DevicesOfOneKindShareOneDownload) {
    test::PeltoDriveFolder first, second;
    first.Install(otRegular);
    second.Install(otRegular);
    test::ScopedPeltoDrives drives(first.Path() + ":" + second.Path());
    Start();

    ASSERT_TRUE(WaitFor("version ready"));
    ASSERT_EQ(FReports.Count("connected 2"), 1);
    const std::shared_ptr<TPeltoInfo> a = FReports.Connected.at(0);
    const std::shared_ptr<TPeltoInfo> b = FReports.Connected.at(1);
    FUi.RunAndWait([&] { EXPECT_EQ(a->Update[utVersion], b->Update[utVersion]); });
    EXPECT_EQ(RequestCount("GET /pelto/UpdatePelto.exe -"), 1);
    EXPECT_EQ(State(a, utVersion), usReady);
    EXPECT_EQ(State(b, utVersion), usReady);
    FUi.RunAndWait([&] {
        for (const TPeltoInfo* dev : {a.get(), b.get()})
            EXPECT_NE(std::find(FReports.DownloadProgressSeen.begin(),
                                FReports.DownloadProgressSeen.end(), dev),
                      FReports.DownloadProgressSeen.end());
    });
}

TEST_F(ConnectThreadTest, DevicesOfTwoKindsEachGetTheirOwnInstaller) {
    test::PeltoDriveFolder regular, igc;
    regular.Install(otRegular);
    igc.Install(otIGC);
    test::ScopedPeltoDrives drives(regular.Path() + ":" + igc.Path());
    Start();

    ASSERT_TRUE(WaitFor("version ready"));
    EXPECT_EQ(RequestCount("GET /pelto/UpdatePelto.exe -"), 1);
    EXPECT_EQ(RequestCount("GET /peltoigc/UpdatePelto.exe -"), 1);
    for (const std::shared_ptr<TPeltoInfo>& dev : FReports.Connected)
        EXPECT_EQ(State(dev, utVersion), usReady);
    EXPECT_EQ(
        test::ReadFile(InstallerPath("Pelto IGC")),
        test::ReadFile(test::VendorServer::DemoContentFolder() + "/peltoigc/UpdatePelto.exe"));
}

TEST_F(ConnectThreadTest, DeviceHoldingTheInstallerAsksForARestart) {
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    drive.WriteFile("UpdatePelto.exe", test::ReadFile(test::VendorServer::DemoContentFolder() +
                                                      "/pelto/UpdatePelto.exe"));
    test::ScopedPeltoDrives drives(drive.Path());
    Start();

    ASSERT_TRUE(WaitFor("refresh"));
    const std::shared_ptr<TPeltoInfo> dev = FReports.Connected.at(0);
    // The download follows the refresh event within the same pass.
    test::WaitUntil([&] { return State(dev, utVersion) == usRebootNeeded; }, 5s, 50ms);
    EXPECT_EQ(State(dev, utVersion), usRebootNeeded);
    FUi.RunAndWait([&] { EXPECT_DOUBLE_EQ(dev->SoftwareVersion, 6.12); });
    EXPECT_EQ(FReports.Count("version ready"), 0);
}

TEST_F(ConnectThreadTest, UnreachableVersionListIsTriedAgainEachPass) {
    FServer.Clear(); // the version list refused, not offered
    FServer.AddFault("/current_versions.tmpl", "status=500");
    const std::shared_ptr<TPeltoInfo> dev = StartWithDevice(otRegular);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(State(dev, utVersion), usNone);

    UsbChange(TUsbChange::Arrival);
    ASSERT_TRUE(WaitFor("refresh", 3));
    EXPECT_GE(RequestCount("GET /current_versions.tmpl -"), 3);
    EXPECT_NE(LogText().find("[ConThrd] Failed to get latest PU version"), std::string::npos);
    EXPECT_EQ(RequestCount("GET /pelto/UpdatePelto.exe -"), 0);
}

// The servers answer again while the device stays plugged in: the device is checked at the
// next pass that has the catalogues, and its installer is fetched.
TEST_F(ConnectThreadTest, UncheckedDeviceIsCheckedWhenTheCataloguesArrive) {
    FServer.Clear();
    FServer.AddFault("/*", "status=503");
    const std::shared_ptr<TPeltoInfo> dev = StartWithDevice(otRegular);
    ASSERT_NE(dev, nullptr);
    auto unchecked = [&](TUpdateType Kind) {
        bool result = false;
        FUi.RunAndWait([&] { result = dev->Unchecked[Kind]; });
        return result;
    };
    for (TUpdateType kind : {utVersion, utAirspace, utFlarm})
        EXPECT_TRUE(unchecked(kind)) << GetUpdateTypeName(kind);

    FServer.Clear();
    UsbChange(TUsbChange::Arrival);
    ASSERT_TRUE(WaitFor("version ready"));
    EXPECT_EQ(State(dev, utVersion), usReady);
    EXPECT_EQ(State(dev, utAirspace), usAvailable);
    EXPECT_EQ(State(dev, utFlarm), usAvailable);
    for (TUpdateType kind : {utVersion, utAirspace, utFlarm, utMaps})
        EXPECT_FALSE(unchecked(kind)) << GetUpdateTypeName(kind);
    EXPECT_EQ(FReports.Count("connected 1"), 1);
    EXPECT_EQ(FReports.Count("gone 1"), 0);
}

TEST_F(ConnectThreadTest, CancelWithNothingRunningOnlyLogs) {
    Start(false);
    ASSERT_TRUE(WaitFor("refresh"));
    TPeltoInfo dev;
    dev.SoftwareType = otRegular;
    auto record = std::make_shared<TPeltoUpdateInfo>();
    record->UpdateType = utAirspace;
    FUi.RunAndWait([&] { FConn->CancelUpdate(&dev, record); });
    EXPECT_NE(LogText().find("[ConThrd] Update of airspace cancelled for Pelto"),
              std::string::npos);
}

// The package manager installs it: nothing is fetched for it, and it is reported once.
TEST_F(ConnectThreadTest, NewerProgramIsReportedOncePerVersionAndNotDownloaded) {
    Start(false);
    ASSERT_TRUE(WaitFor("app ready"));
    EXPECT_EQ(FConn->AvailableAppVersion(), "2.4");
    UsbChange(TUsbChange::Arrival);
    ASSERT_TRUE(WaitFor("refresh", 4));
    EXPECT_EQ(FReports.Count("app ready"), 1);
    for (const std::string& request : FServer.Requests())
        EXPECT_FALSE(request.find("/PeltoUpdater/") != std::string::npos ||
                     request.find(".deb") != std::string::npos)
            << request;
    EXPECT_FALSE(FileExists(TPeltoInfo().GetDownloadFolder(utAppVersion)));
}

TEST_F(ConnectThreadTest, DeviceUnpluggedDuringItsUpdateStaysSound) {
    const std::shared_ptr<TPeltoInfo> dev = StartWithDevice(otRegular, false);
    ASSERT_NE(dev, nullptr);
    // Only the airspace files themselves, not the catalogue the first pass fetched.
    FServer.AddFault("/airspace/*", "stall_ms=1500&method=GET");

    std::mutex lock;
    std::condition_variable ended;
    std::optional<bool> result;
    std::shared_ptr<TPeltoUpdateInfo> record;
    FUi.RunAndWait([&] {
        record = dev->Update[utAirspace];
        ASSERT_EQ(dev->UpdProgress[utAirspace].State, usAvailable);
        FConn->UpdatePelto(dev, record, [&](TObject*, bool Success) {
            std::lock_guard guard(lock);
            result = Success;
            ended.notify_all();
        });
        EXPECT_TRUE(FConn->IsUpdating(dev.get(), record));
    });
    std::filesystem::remove_all(FDrive->Path());
    UsbChange(TUsbChange::RemoveComplete);
    ASSERT_TRUE(WaitFor("gone 1"));
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(ended.wait_for(guard, 20s, [&] { return result.has_value(); }));
    }
    EXPECT_FALSE(*result); // nothing could be copied to a device that is gone
    // The thread's end reaches the pool, and the device object kept for it goes with it.
    bool running = true;
    test::WaitUntil(
        [&] {
            FUi.RunAndWait([&] { running = FConn->IsUpdating(dev.get(), record); });
            return !running;
        },
        2s);
    EXPECT_FALSE(running);
}

TEST_F(ConnectThreadTest, DestroyWhileAnUpdateRunsStopsIt) {
    const std::shared_ptr<TPeltoInfo> dev = StartWithDevice(otRegular, false);
    ASSERT_NE(dev, nullptr);
    FServer.AddFault("/airspace/*", "stall_ms=20000&method=GET");
    bool finishedCalled = false;
    FUi.RunAndWait([&] {
        FConn->UpdatePelto(dev, dev->Update[utAirspace],
                           [&](TObject*, bool) { finishedCalled = true; });
    });
    // The update is inside its stalled download.
    ASSERT_TRUE(test::WaitUntil([&] { return AirspaceFileAsked(); }));
    const auto start = std::chrono::steady_clock::now();
    Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(finishedCalled); // its end event is dropped with the owner
}

// The pool owns its update threads and holds their devices and records: those that ended are
// freed while the loop runs, and the stop frees the one still running. A thread left
// unjoined would end the process, a device or record left behind stays reachable here.
TEST_F(ConnectThreadTest, EveryUpdateThreadIsFreedEndedOrRunning) {
    std::shared_ptr<TPeltoInfo> dev = StartWithDevice(otRegular, false);
    ASSERT_NE(dev, nullptr);
    FServer.AddFault("/airspace/*", "stall_ms=20000&method=GET");
    std::atomic<int> ended{0};
    std::vector<std::weak_ptr<TPeltoUpdateInfo>> records;
    FUi.RunAndWait([&] {
        for (int i = 0; i < 3; ++i) {
            // No file to fetch: ends at once. Held by the pool alone.
            auto record = std::make_shared<TPeltoUpdateInfo>();
            record->UpdateType = utAirspace;
            records.push_back(record);
            FConn->UpdatePelto(dev, std::move(record), [&](TObject*, bool) { ++ended; });
        }
    });
    ASSERT_TRUE(test::WaitUntil([&] { return ended == 3; }, 10s));
    UsbChange(TUsbChange::Arrival); // passes, which reap what has ended
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return std::all_of(records.begin(), records.end(),
                               [](const auto& record) { return record.expired(); });
        },
        10s));

    bool finishedCalled = false;
    FUi.RunAndWait([&] {
        records.push_back(dev->Update[utAirspace]);
        FConn->UpdatePelto(dev, dev->Update[utAirspace],
                           [&](TObject*, bool) { finishedCalled = true; });
    });
    test::WaitUntil([&] { return AirspaceFileAsked(); }, 5s);
    // Pulled out while its update runs: the window lets go of it, the thread still uses it.
    const std::weak_ptr<TPeltoInfo> device = dev;
    dev.reset();
    {
        std::lock_guard guard(FReports.Lock);
        FReports.Connected.clear();
    }
    std::filesystem::remove_all(FDrive->Path());
    UsbChange(TUsbChange::RemoveComplete);
    ASSERT_TRUE(WaitFor("gone 1"));
    FUi.RunAndWait([&] { EXPECT_FALSE(device.expired()); });
    Stop();
    EXPECT_FALSE(finishedCalled);
    EXPECT_TRUE(device.expired());         // after its thread
    EXPECT_TRUE(records.back().expired()); // with the device
}

// A download cut short by the stop must not be followed by the program's own update: it would
// end while the owner is going away.
TEST_F(ConnectThreadTest, StopDuringTheInstallerDownloadStartsNothingNew) {
    FServer.AddFault("/pelto/UpdatePelto.exe", "stall_ms=20000");
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    test::ScopedPeltoDrives drives(drive.Path());
    Start();
    test::WaitUntil([&] { return RequestCount("GET /pelto/UpdatePelto.exe -") != 0; });
    ASSERT_EQ(RequestCount("GET /pelto/UpdatePelto.exe -"), 1);

    Stop();
    EXPECT_EQ(LogText().find("PU version (2.4) is newer"), std::string::npos);
    EXPECT_EQ(FReports.Count("app ready"), 0);
}

TEST_F(ConnectThreadTest, DestroyDuringAStalledCatalogueFetchEndsAtOnce) {
    FServer.Clear(); // every request stalls, the version list too
    FServer.AddFault("/*", "stall_ms=60000");
    Start();
    test::WaitUntil([&] { return RequestCount("GET /current_versions.tmpl -") != 0; });
    ASSERT_EQ(RequestCount("GET /current_versions.tmpl -"), 1);
    const auto start = std::chrono::steady_clock::now();
    Stop();
    // Not one idle limit (30 s) per catalogue: the fetch running and the ones after it end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(RequestCount("GET /airspace/airspaces.txt -"), 0);
}

TEST_F(ConnectThreadTest, RepairBeforeAnyInstallerKeepsTheCallersFiles) {
    test::PeltoDriveFolder drive; // empty: nothing is identified there
    test::ScopedPeltoDrives drives(drive.Path());
    Start(false);
    ASSERT_TRUE(WaitFor("refresh"));
    auto dev = std::make_shared<TPeltoInfo>();
    dev->DriveLetter = drive.Path();
    dev->SoftwareType = otPara3;
    auto record = std::make_shared<TPeltoUpdateInfo>();
    record->UpdateType = utRepair;
    record->SoftwareType = otPara3;
    record->UpdateFiles = {"given"};
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    FUi.RunAndWait([&] {
        FConn->UpdatePelto(dev, record, [&](TObject*, bool) {
            std::lock_guard guard(lock);
            done = true;
            ended.notify_all();
        });
    });
    // The repair asks for a quick detection: the repaired device is reported meanwhile.
    ASSERT_TRUE(WaitFor("connected 1", 1, 10s));
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(ended.wait_for(guard, 20s, [&] { return done; }));
    }
    FUi.RunAndWait([&] { EXPECT_EQ(record->UpdateFiles, std::vector<std::string>{"given"}); });
    Stop();
}

} // namespace
} // namespace pelto
