// The loop of the connection thread: one pass after another, and what a pass downloads.
#include "device/DeviceNames.h"
#include "device/activesync/ActiveSyncIdentification.h"
#include "device/drive/DriveIdentification.h"
#include "foundation/Dispatcher.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Md5.h"
#include "foundation/Utf8Path.h"
#include "net/ServerConfig.h"
#include "net/http/HttpClient.h"
#include "update/catalogues/AirspaceCatalogue.h"
#include "update/catalogues/FlarmNetCatalogue.h"
#include "update/catalogues/MapCatalogue.h"
#include "update/catalogues/VersionList.h"
#include "update/download/DownloadAddresses.h"
#include "update/download/DownloadFile.h"
#include "update/download/ServerAccess.h"
#include "update/engine/ConnectThread.h"
#include "update/engine/MergeDevices.h"
#include "update/engine/UpdateRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>

namespace pelto {
namespace {

using Clock = std::chrono::steady_clock;

// Counted from the last fetch that brought the version list. The quick passes after a USB change,
// half a second apart, thus reuse the lists instead of asking the servers each time.
constexpr auto CatalogueAge = std::chrono::minutes(10);
constexpr int StartProbeTimeoutMs = 1000;

// The whole text as a number with a point as decimal separator; nullopt otherwise.
std::optional<double> PointNumber(const std::string& Text) {
    double value = 0;
    const char* end = Text.data() + Text.size();
    // Parsing does not depend on the locale. Stopping before the end means trailing text, so
    // "1.25" gives 1.25 while "1.25b" gives nullopt.
    const auto [stop, error] = std::from_chars(Text.data(), end, value);
    if (Text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

// What lives from one pass to the next, owned by Execute.
struct TConnectThread::TLoopState {
    // Found is filled anew by each pass and becomes Known at its end, which the next pass merges
    // against. NewDevices, GoneDevices and Updates hold for one pass only.
    TPeltoInfoList Found, Known, NewDevices, GoneDevices;
    TUpdateList Updates;
    std::vector<std::string> Airspaces, Maps;
    std::string LatestFlarm;
    TPeltoVersions Versions{};
    std::string AppVersion;
    // Empty until a version list has come, which makes the first pass fetch.
    std::optional<Clock::time_point> LastFetch;
    TServerAccess Access; // as this pass read it
};

void TConnectThread::Execute() {
    TLoopState state;
    {
        // Other threads reach the client through AbortRequestInProgress, so it is made and freed
        // under the lock.
        std::lock_guard guard(FHttpLock);
        FHttp = std::make_unique<THttpClient>();
    }
    // The state that ThreadSleep compares its later probes with; a difference ends the sleep.
    FPeltoConnectedViaActiveSync = IsActiveSyncConnected(StartProbeTimeoutMs);
    try {
        while (!Terminated()) {
            Pass(state);
            ReapEndedThreads();
            // Counted before the event, so that a handler woken by it already sees this pass in
            // CompletedPasses.
            ++FCompletedPasses;
            NotifyEvent(OnPassEnded);
            if (Terminated())
                break;
            // RequestDetection sets the counter to 10, which gives ten passes with 500 ms between
            // them, about five seconds plus the passes themselves. A request made during these
            // passes leaves FUSBInterrupt set, so the next ThreadSleep returns at once after
            // probing ActiveSync again.
            if (FDetectionsLeft.load() <= 0) {
                ThreadSleep(FUpdateInterval);
            } else {
                SleepUnlessTerminated(std::chrono::milliseconds(QuickPassMs));
                --FDetectionsLeft;
            }
        }
    } catch (const std::exception& error) {
        try {
            // The handler runs before ExceptionEvent writes its log line; if it throws, that line
            // is skipped and the catch below logs the first error instead.
            ExceptionEvent(error, OnException);
        } catch (...) {
            WriteLog(lcConThrd, Format("Exception: %s", error.what()));
        }
    }

    // The devices go with the state, unless the window or an update thread still holds them.
    state.Updates.clear();
    // Waits for an abort under way in another thread, which must not be left with a freed client.
    std::lock_guard guard(FHttpLock);
    FHttp.reset();
}

// One round: refresh the catalogues when they are old, identify and merge the devices, check and
// publish the new ones, check again those left unchecked, then fetch installers. The order matters
// around OnDeviceConnected: before it the new devices belong to this thread alone, after it the
// window shares them and changes go through its thread.
void TConnectThread::Pass(TLoopState& State) {
    WriteLog(lcConThrd, "Checking for Pelto devices");
    // Servers.conf is read once per pass, not once per request.
    ReloadServerConfig();
    // Read after the reload and kept in the state, so that the requests of this pass use the same
    // settings.
    State.Access = CurrentServerAccess();
    // True also when the fetch then fails; versionsArrived tells the two apart. With a list
    // fetched at minute 0, a pass at minute 9 reuses it and one at minute 11 fetches again.
    const bool refreshed = !State.LastFetch || Clock::now() - *State.LastFetch > CatalogueAge;
    const bool versionsArrived = refreshed && FetchCatalogues(State, State.Access.Servers);

    IdentifyPeltoDrives(State.Found);
    IdentifyActiveSyncDevice(State.Found);
    MergeDevices(State.Found, State.Known, State.NewDevices, State.GoneDevices);

    // Not yet published: the new devices are still this thread's own.
    for (const std::shared_ptr<TPeltoInfo>& dev : State.NewDevices) {
        // Unchecked is the opposite of the check's result: true marks a check that could not be
        // made, which RecheckDevices may repeat in a later pass.
        dev->Unchecked[utVersion] = !CheckVersionUpdate(State.Versions, State.Updates, *dev);
        dev->Unchecked[utAirspace] = !CheckAirspaceUpdate(State.Airspaces, State.Updates, *dev);
        if (HasUpdate(dev->SoftwareType, utFlarm))
            dev->Unchecked[utFlarm] = !CheckFlarmUpdate(State.LatestFlarm, State.Updates, *dev);
    }
    if (!State.NewDevices.empty())
        ConnectEvent(State.NewDevices, OnDeviceConnected);
    if (!State.GoneDevices.empty())
        ConnectEvent(State.GoneDevices, OnDeviceDisconnected);
    // Needs the HTTP client and so may take time; the devices have been reported by now. As the
    // window shares them, the flag is set on its thread.
    for (const std::shared_ptr<TPeltoInfo>& dev : State.NewDevices)
        if (!CheckMapsUpdate(State.Maps, State.Updates, *dev, *FHttp, State.Access))
            Synchronize([&dev] { dev->Unchecked[utMaps] = true; });
    // Without a fetch there is nothing new to compare with, so the checks would end as before.
    if (refreshed && !Terminated())
        RecheckDevices(State, versionsArrived);
    NotifyEvent(OnRefresh);
    // Once stopping has begun, nothing new is started: a download or an update begun now
    // would end after the owner let go of this thread.
    if (!State.NewDevices.empty() && FAutoVersionDownload && !Terminated())
        DownloadVersionUpdates(State.NewDevices, State.Updates, State.Versions, State.Access);
    if (FAutoVersionDownload && !Terminated())
        RetryVersionDownloads(State.Found, State.NewDevices, State.Versions, State.Access);

    WriteLog(lcConThrd, Format("Parsing PU version (%s)", State.AppVersion));
    // Text that is no plain number gives no value and so no offer. The text is kept between
    // passes, so this holds in passes without a fetch too; AppVersionPublished drops the repeats.
    const std::optional<double> published = PointNumber(State.AppVersion);
    if (published && *published > OwnVersion && !Terminated())
        AppVersionPublished(State.AppVersion);

    // What was found becomes what is known, and the lists start empty for the next pass. Update
    // records outlive the clearing as long as a device or an update thread shares them.
    State.Known = State.Found;
    State.Found.clear();
    State.NewDevices.clear();
    State.GoneDevices.clear();
    State.Updates.clear();
}

bool TConnectThread::FetchCatalogues(TLoopState& State, const TServerConfig& Config) {
    const auto start = Clock::now();
    // Tied to FCatalogueCancel, which Interrupt cancels, so that stopping need not wait for these
    // fetches.
    const TCatalogueFetch fetch = CatalogueFetchFor(Config, &FCatalogueCancel);
    // Emptied first, so that a failed fetch leaves zero versions and empty lists. RecheckDevices
    // reads those as not arrived.
    State.Versions = {};
    State.Airspaces.clear();
    State.Maps.clear();
    WriteLog(lcConThrd, "Checking for latest PU version");
    const bool fetched = GetLatestVersions(fetch, State.Versions, State.AppVersion);
    if (fetched) {
        WriteLog(lcConThrd, Format("Latest PU version is %s", State.AppVersion));
        // Set on success only: after a failure the next pass fetches again instead of waiting out
        // CatalogueAge.
        State.LastFetch = Clock::now();
    } else {
        WriteLog(lcConThrd, "Failed to get latest PU version");
    }
    State.Airspaces = GetLatestAirspaces(fetch);
    State.LatestFlarm = GetLatestFlarmFile(fetch);
    State.Maps = GetLatestMaps();
    const auto lasted = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    WriteLog(lcConThrd, Format("Downloaded latest version info (lasted %dms)",
                               static_cast<int>(std::lround(lasted))));
    return fetched;
}

// Works in three steps: collect the open checks on the window's thread, make them on this one,
// where they may take time without blocking the window, and store the results through
// StoreAndNotify.
void TConnectThread::RecheckDevices(TLoopState& State, bool VersionsArrived) {
    std::vector<std::pair<std::shared_ptr<TPeltoInfo>, std::array<bool, DeviceUpdateCount>>>
        waiting;
    // The window changes states and records, so they are read on its thread.
    Synchronize([&] {
        for (const std::shared_ptr<TPeltoInfo>& dev : State.Found) {
            // New devices had their checks earlier in this same pass.
            if (std::find(State.NewDevices.begin(), State.NewDevices.end(), dev) !=
                State.NewDevices.end())
                continue;
            std::array<bool, DeviceUpdateCount> kinds{};
            // A kind that already has an update record needs no further check, whatever its row
            // says.
            for (int kind = 0; kind < DeviceUpdateCount; ++kind)
                kinds[kind] = !dev->Update[kind] && RowUnchecked(*dev, TUpdateType(kind));
            if (std::find(kinds.begin(), kinds.end(), true) != kinds.end())
                waiting.emplace_back(dev, kinds);
        }
    });
    for (const auto& entry : waiting) {
        TPeltoInfo* dev = entry.first.get();
        const std::array<bool, DeviceUpdateCount>& kinds = entry.second;
        if (Terminated())
            return;
        // Only what has now arrived is worth a check: anything else would fail again.
        std::array<std::optional<bool>, DeviceUpdateCount> checked{};
        // An entry of checked stays empty when the check was not tried, and is false when it was
        // tried and failed. A version of 0 means that the list named none for this kind.
        if (kinds[utVersion] && State.Versions.at(dev->SoftwareType) > 0)
            checked[utVersion] = CheckVersionUpdate(State.Versions, State.Updates, *dev);
        if (kinds[utAirspace] && !State.Airspaces.empty())
            checked[utAirspace] = CheckAirspaceUpdate(State.Airspaces, State.Updates, *dev);
        if (kinds[utFlarm] && !State.LatestFlarm.empty())
            checked[utFlarm] = CheckFlarmUpdate(State.LatestFlarm, State.Updates, *dev);
        // Goes by the version list, not by whether Maps is empty: its arrival shows that the
        // servers answer.
        if (kinds[utMaps] && VersionsArrived)
            checked[utMaps] =
                CheckMapsUpdate(State.Maps, State.Updates, *dev, *FHttp, State.Access);
        if (std::find_if(checked.begin(), checked.end(), [](const std::optional<bool>& c) {
                return c.has_value();
            }) == checked.end())
            continue;
        WriteLog(lcConThrd, Format("Checked %s again", dev->GetName()));
        // Only the kinds tried are written. If just the airspace check was made and succeeded, its
        // flag becomes false and the others keep theirs.
        dev->StoreAndNotify([&] {
            for (int kind = 0; kind < DeviceUpdateCount; ++kind)
                if (checked[kind])
                    dev->Unchecked[kind] = !*checked[kind];
        });
    }
}

std::vector<TOnProgressEvent>
TConnectThread::GetVersionProgressHandlers(const TPeltoInfoList& Devices) {
    // One handler per device, so that a shared download moves the progress of every row. Each
    // holds its own reference, which keeps the device alive as long as the handler.
    std::vector<TOnProgressEvent> handlers;
    for (const std::shared_ptr<TPeltoInfo>& dev : Devices)
        handlers.emplace_back(
            [dev](TObject* Sender, uint8_t PercentDone, double TimeLeft, double Rate) {
                dev->DownloadVersionProgress(Sender, PercentDone, TimeLeft, Rate);
            });
    return handlers;
}

// Every kind with a software record gets its own installer in the folder of the first of
// its devices; devices share a kind's download through their common record.
void TConnectThread::DownloadVersionUpdates(const TPeltoInfoList& Devices,
                                            const TUpdateList& Updates,
                                            const TPeltoVersions& Versions,
                                            const TServerAccess& Access) {
    bool anyFinished = false;
    for (TPeltoType kind : {otUnknown, otRegular, otPara3, otIGC}) {
        const std::shared_ptr<TPeltoUpdateInfo> record = FindVersionUpdate(kind, Updates);
        if (!record)
            continue;
        TPeltoInfoList devices;
        // Compares the record itself, not its contents: only devices that share this very record
        // get its installer.
        std::copy_if(Devices.begin(), Devices.end(), std::back_inserter(devices),
                     [&record](const auto& dev) { return dev->Update[utVersion] == record; });
        if (!devices.empty() && DownloadKind(kind, record, devices, Versions, Access))
            anyFinished = true;
    }
    // Raised once after all kinds, however many were fetched.
    if (anyFinished)
        NotifyEvent(OnVersionUpdateReady);
}

void TConnectThread::RetryVersionDownloads(const TPeltoInfoList& Devices,
                                           const TPeltoInfoList& NewDevices,
                                           const TPeltoVersions& Versions,
                                           const TServerAccess& Access) {
    // Grouped by record, so that devices sharing one cause a single download.
    std::vector<std::pair<std::shared_ptr<TPeltoUpdateInfo>, TPeltoInfoList>> waiting;
    // The window changes rows and records, so they are read on its thread.
    Synchronize([&] {
        for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
            const std::shared_ptr<TPeltoUpdateInfo>& record = dev->Update[utVersion];
            // Left out are devices whose record already lists files, whose row is not on offer,
            // which had their try in this pass as new ones, or which an update thread is working
            // on.
            if (!record || !record->UpdateFiles.empty() ||
                dev->UpdProgress[utVersion].State != usAvailable ||
                std::find(NewDevices.begin(), NewDevices.end(), dev) != NewDevices.end() ||
                IsUpdating(dev.get(), record))
                continue;
            const auto group = std::find_if(waiting.begin(), waiting.end(),
                                            [&record](const auto& g) { return g.first == record; });
            if (group == waiting.end())
                waiting.push_back({record, {dev}});
            else
                group->second.push_back(dev);
        }
    });
    bool anyFinished = false;
    for (const auto& [record, devices] : waiting) {
        const TPeltoType kind = record->SoftwareType;
        // Kinds above otIGC get no installer, the same limit as in UpdatePelto.
        if (kind > otIGC || Terminated())
            continue;
        WriteLog(lcConThrd, Format("Retrying the %s download for %s", UpdateTypeLogName(utVersion),
                                   PeltoTypeLogName(kind)));
        if (DownloadKind(kind, record, devices, Versions, Access))
            anyFinished = true;
    }
    if (anyFinished)
        NotifyEvent(OnVersionUpdateReady);
}

// Marks the rows as downloading, fetches the installer if needed, adds it to the record and then
// settles each device. Devices must not be empty, as the first one names the folder; both callers
// see to that. The result tells whether a device got DownloadVersionFinished, which also happens
// after a failed download.
bool TConnectThread::DownloadKind(TPeltoType Kind, const std::shared_ptr<TPeltoUpdateInfo>& Record,
                                  const TPeltoInfoList& Devices, const TPeltoVersions& Versions,
                                  const TServerAccess& Access) {
    Synchronize([&] {
        for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
            dev->UpdProgress[utVersion].State = usDownloading;
            dev->UpdProgress[utVersion].PercentDone = 0;
            dev->ChangedEvent();
        }
    });
    const std::string installer =
        Devices.front()->GetDownloadFolder(utVersion) + "/" + std::string(InstallerName);
    bool success = true;
    // FVersions starts at zero, so the first call for a published version downloads even if a file
    // is there from before. With 3.0 published and 3.0 recorded, an existing file is used as it
    // is.
    if (Versions.at(Kind) > GetVersion(Kind) || !FileExists(installer)) {
        const std::string url = GetUpdaterUrl(Access.Servers, Kind);
        std::vector<TOnProgressEvent> progress = GetVersionProgressHandlers(Devices);
        // No address counts as a failed download, without any request.
        success = !url.empty() && DownloadFileWithLists(*FHttp, Access.Connection, url, installer,
                                                        &progress, nullptr, false)
                                      .Ok();
        // Fetched without resume, so what a failed download left has no use; kept, a repair
        // would take it for the installer.
        std::error_code error;
        if (!success && std::filesystem::is_regular_file(PathFromUtf8(installer), error))
            std::filesystem::remove(PathFromUtf8(installer), error);
    }
    if (success) {
        {
            // Recorded only after success, so that a failed download of a newer version is tried
            // again. Locked because UpdatePelto reads the number through GetVersion.
            std::lock_guard guard(FVersionsLock);
            FVersions.at(Kind) = Versions.at(Kind);
        }
        // On the user-interface thread, which starts the update threads that read the list.
        Synchronize([&] { Record->UpdateFiles.push_back(installer); });
    }

    bool anyFinished = false;
    for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
        // A ctAS device is not looked at as a drive and goes straight to DownloadVersionFinished.
        if (dev->ConType() != ctAS) {
            const std::string onDevice =
                ResolvePathNoCase(DrivePath("", dev->DriveLetter), InstallerName);
            // Only the device's own file: a link there could name any file of this computer.
            if (IsPlainFile(onDevice) && FileExists(installer) &&
                CompareFilesByHash(onDevice, installer) == 0) {
                // The device already carries the same installer, byte for byte as far as the hash
                // tells, so its update counts as done and it takes no part in the result.
                Synchronize([&] {
                    dev->SoftwareVersion = Record->UpdateVersion;
                    dev->UpdateFinished(this, utVersion, success);
                });
                continue;
            }
        }
        dev->DownloadVersionFinished(this, success);
        anyFinished = true;
    }
    return anyFinished;
}

void TConnectThread::AppVersionPublished(const std::string& VersionText) {
    {
        // Held only to compare and store. NotifyEvent waits for the user-interface thread, and a
        // handler there that calls AvailableAppVersion needs this same lock; keeping it would
        // block both threads.
        std::lock_guard guard(FAppVersionLock);
        if (VersionText == FAppVersion)
            return;
        FAppVersion = VersionText;
    }
    // The setup of the Windows design is neither downloaded nor started on this system.
    WriteLog(lcConThrd, Format("PU version (%s) is newer; the package manager installs it from "
                               "the vendor's repository",
                               VersionText));
    NotifyEvent(OnAppUpdateReady);
}

std::string TConnectThread::AvailableAppVersion() const {
    // The text is copied while the lock is held, so the caller's string is not touched when the
    // loop stores a newer one.
    std::lock_guard guard(FAppVersionLock);
    return FAppVersion;
}

} // namespace pelto
