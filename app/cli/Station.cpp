#include "app/cli/Station.h"

#include "app/cli/DeviceReport.h"
#include "app/cli/platform/StopGuard.h"
#include "device/ComponentUSB.h"
#include "device/drive/DriveIdentification.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/VersionText.h"
#include "foundation/platform/LocalTime.h"
#include "update/download/ServerFileName.h"
#include "update/engine/UpdateRules.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace pelto::cli {
namespace {

constexpr std::chrono::seconds StopLimit{10};

// The words --repair takes: one word, for scripts that read the events.
const char* KindName(TPeltoType Kind) {
    switch (Kind) {
    case otRegular:
        return "regular";
    case otPara3:
        return "para3";
    case otIGC:
        return "igc";
    default:
        return "unknown";
    }
}

bool Applies(const TPeltoInfo& Dev, TUpdateType Kind) {
    return Dev.Update[Kind] != nullptr && HasUpdate(Dev.SoftwareType, Kind);
}

bool Startable(const TPeltoInfo& Dev, TUpdateType Kind) {
    return Applies(Dev, Kind) && CanStartUnattended(Kind, Dev.UpdProgress[Kind].State);
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    platform::UtcCalendar(now, parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// What an update wrote to the device: the local files it copied there, each as the
// update's kind keeps them (the installer by its path, the others by their name in the
// device's download folder).
int64_t BytesWritten(TPeltoInfo& Dev, TUpdateType Kind) {
    const std::shared_ptr<TPeltoUpdateInfo>& update = Dev.Update[Kind];
    if (!update)
        return 0;
    std::vector<std::string> files = update->UpdateFiles;
    // The software and the FlarmNet update write their first file only.
    if ((Kind == utVersion || Kind == utFlarm) && files.size() > 1)
        files.resize(1);
    int64_t bytes = 0;
    for (const std::string& file : files) {
        const std::string local = Kind == utVersion ? file
                                  : IsSafeServerFileName(file)
                                      ? Dev.GetDownloadFolder(Kind) + "/" + file
                                      : std::string();
        bytes += std::max<int64_t>(FileSizeOf(local), 0);
    }
    return bytes;
}

// Where the station mounts media itself: the runtime folder systemd made for it, or its own
// folder under /run.
std::string MountFolder() {
    const char* runtime = std::getenv("RUNTIME_DIRECTORY");
    if (runtime && runtime[0] == '/') {
        const std::string folders = runtime;
        return folders.substr(0, folders.find(':'));
    }
    return "/run/pelto-station";
}

} // namespace

TStation::TStation(const TCliOptions& Options, TEventLoop& Loop, std::FILE* Out)
    : FOptions(Options), FLoop(Loop), FSink(Out), FState(StationStateFolder()),
      FCommands(Loop, [this](const TStationEvent& Event) { Emit(Event, false); }) {}

TStation::~TStation() {
    FConn.reset();
}

TStation::TSeen* TStation::Find(const TObject* Dev) {
    const auto it = std::find_if(FDevices.begin(), FDevices.end(),
                                 [Dev](const TSeen& seen) { return seen.Dev.get() == Dev; });
    return it == FDevices.end() ? nullptr : &*it;
}

TStationEvent TStation::DeviceEvent(const TPeltoInfo& Dev, const char* What) const {
    TStationEvent event;
    event.Set("PELTO_EVENT", What)
        .Set("PELTO_DEVICE", Dev.DriveLetter == "0" ? "ActiveSync" : Dev.DriveLetter)
        .Set("PELTO_KIND", KindName(Dev.SoftwareType))
        .Set("PELTO_VERSION", FormatVersion(Dev.SoftwareVersion));
    return event;
}

void TStation::Emit(const TStationEvent& Event, bool Remembered) {
    WriteLog("Station: " + FormatEventLine(Event));
    FSink.Send(Event);
    if (Remembered)
        Remember(Event);
}

void TStation::Remember(const TStationEvent& Event) {
    TStationEvent kept = Event;
    kept.Set("PELTO_TIME", UtcNow());
    if (!FState.Record(kept))
        WriteLog("Station: could not write " + FState.FilePath());
}

int TStation::Run() {
    FState.Load();
    FSettings = TStationSettings::Load(StationStateFolder());
    // Nobody mounts cards on a machine without a desktop; where the system's media are not
    // looked at (PELTO_SYSTEM_MEDIA=0), none are mounted either.
    if (FSettings.Mount && SystemMediaWanted())
        FMedia = std::make_unique<TStationMedia>(
            MountFolder(), FSettings.MountLabels,
            std::chrono::seconds(FSettings.UnmountTimeoutSeconds),
            [this](const TStationEvent& Event) { Emit(Event, false); });
    FConn = std::make_unique<TConnectThread>(FOptions.IntervalMs, true);
    FLoop.WatchDeviceChanges(FConn->ComponentUsb());
    FConn->OnDeviceConnected = [this](TObject*, const TPeltoInfoList& Devices) {
        DeviceConnected(Devices);
    };
    FConn->OnDeviceDisconnected = [this](TObject*, const TPeltoInfoList& Devices) {
        DeviceDisconnected(Devices);
    };
    FConn->OnRefresh = [this](TObject*) { StartPending(); };
    FConn->OnVersionUpdateReady = [this](TObject*) { StartPending(); };
    // Its hand-over wakes the loop, which then looks whose checks are over.
    FConn->OnPassEnded = [](TObject*) {};
    FConn->OnException = [this](TObject*, const std::exception& Error) {
        TStationEvent event;
        event.Set("PELTO_EVENT", "error").Set("PELTO_RESULT", Error.what());
        Emit(event, false);
        FLoopError = true;
    };
    TStationEvent started;
    started.Set("PELTO_EVENT", "station-started");
    Emit(started, false);
    FConn->Start();
    if (FMedia)
        FMedia->Start(FLoop);

    // Everything that can change what is done wakes the loop (hand-overs, the cards' and the
    // commands' descriptors, a signal); it sleeps otherwise, but for what has a time.
    while (FLoop.RunOnce(WaitMs())) {
        for (TSeen& seen : FDevices)
            CheckDone(seen);
        if (FMedia)
            FMedia->Poll();
        FCommands.Reap();
        if (FLoopError && FRunning == 0)
            break;
    }
    // Updates still running are cancelled by the stop; a device keeps its old files, as
    // everything is written under a temporary name and renamed into place.
    for (const TSeen& seen : FDevices)
        for (int kind = 0; kind < DeviceUpdateCount; ++kind)
            if (seen.Running[kind]) {
                TStationEvent event = DeviceEvent(*seen.Dev, "update-ended");
                event.Set("PELTO_UPDATE", KindWord(static_cast<TUpdateType>(kind)))
                    .Set("PELTO_RESULT", "cancelled");
                Emit(event, true);
            }
    TStationEvent stopping;
    stopping.Set("PELTO_EVENT", "station-stopping");
    Emit(stopping, false);
    {
        const TStopGuard guard(FLoop.SignalWaitObject(), StopLimit, stdout);
        FConn.reset();
    }
    if (FMedia)
        FMedia->ReleaseAll("stopped");
    FCommands.WaitAll();
    return FLoopError ? esFailed : esDone;
}

void TStation::DeviceConnected(const TPeltoInfoList& Devices) {
    for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
        TSeen seen;
        seen.Dev = dev;
        seen.ReportedInPass = FConn->CompletedPasses();
        FDevices.push_back(seen);
        Emit(DeviceEvent(*dev, "found"), true);
    }
}

void TStation::DeviceDisconnected(const TPeltoInfoList& Devices) {
    // Its reports after this are not heard: the thread that makes them holds it.
    for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
        const TSeen* seen = Find(dev.get());
        TStationEvent event = DeviceEvent(*dev, "gone");
        if (seen && !seen->Done)
            event.Set("PELTO_RESULT", "unfinished");
        // The state keeps what was done to it; only an unfinished device is noted gone.
        Emit(event, seen && !seen->Done);
        std::erase_if(FDevices, [dev](const TSeen& known) { return known.Dev == dev; });
    }
}

void TStation::StartPending() {
    for (TSeen& seen : FDevices) {
        for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
            const auto type = static_cast<TUpdateType>(kind);
            if (seen.Started[kind] || !Startable(*seen.Dev, type))
                continue;
            seen.Started[kind] = true;
            TPeltoInfo* dev = seen.Dev.get();
            TStationEvent event = DeviceEvent(*dev, "update-started");
            event.Set("PELTO_UPDATE", KindWord(type));
            Emit(event, false);
            seen.Running[kind] =
                StartUpdate(*FConn, seen.Dev, type, [this, dev, type](TObject*, bool Success) {
                    UpdateEnded(dev, type, Success);
                });
            FRunning += seen.Running[kind] ? 1 : 0;
        }
    }
}

void TStation::UpdateEnded(TPeltoInfo* Dev, TUpdateType Kind, bool Success) {
    --FRunning;
    TSeen* seen = Find(Dev);
    if (!seen) {
        // Pulled out meanwhile: its object is gone, only the result is told.
        TStationEvent event;
        event.Set("PELTO_EVENT", "update-ended")
            .Set("PELTO_UPDATE", KindWord(Kind))
            .Set("PELTO_RESULT", Success ? "ok" : "failed");
        Emit(event, false);
        return;
    }
    seen->Running[Kind] = false;
    const int64_t bytes = Success ? BytesWritten(*Dev, Kind) : 0;
    TStationEvent event = DeviceEvent(*Dev, "update-ended");
    event.Set("PELTO_UPDATE", KindWord(Kind)).Set("PELTO_RESULT", Success ? "ok" : "failed");
    if (Success) {
        event.Set("PELTO_BYTES", std::to_string(bytes));
        seen->Updated.push_back(KindWord(Kind));
        seen->Bytes += bytes;
    } else {
        seen->Failed = true;
    }
    Emit(event, false);
}

void TStation::CheckDone(TSeen& Seen) {
    if (Seen.Done || FConn->CompletedPasses() <= Seen.ReportedInPass)
        return;
    bool pending = false;
    bool unchecked = false;
    for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
        const auto type = static_cast<TUpdateType>(kind);
        if (Seen.Running[kind] || (!Seen.Started[kind] && Startable(*Seen.Dev, type)) ||
            IsTransferring(Seen.Dev->UpdProgress[kind].State))
            return;
        const TUpdateState state = Seen.Dev->UpdProgress[kind].State;
        unchecked =
            unchecked || (HasUpdate(Seen.Dev->SoftwareType, type) && RowUnchecked(*Seen.Dev, type));
        pending = pending || (Applies(*Seen.Dev, type) && IsPending(state));
    }
    Seen.Done = true;
    TStationEvent event = DeviceEvent(*Seen.Dev, "done");
    std::string updated;
    for (const std::string& word : Seen.Updated)
        updated += (updated.empty() ? "" : ",") + word;
    const char* result = Seen.Failed       ? "failed"
                         : pending         ? "incomplete"
                         : unchecked       ? "not-checked"
                         : updated.empty() ? "up-to-date"
                                           : "updated";
    event.Set("PELTO_UPDATE", updated)
        .Set("PELTO_RESULT", result)
        .Set("PELTO_BYTES", std::to_string(Seen.Bytes));
    Emit(event, true);
    // Given back before the command runs, so that it may be pulled out when the lamp lights;
    // a card that stays mounted is told to the command and kept as the device's last word.
    const auto released = [this, event](bool Unmounted) mutable {
        if (!Unmounted) {
            event.Set("PELTO_RESULT", "unmount-failed");
            Remember(event);
        }
        RunDoneCommand(event);
    };
    if (!FMedia || !FMedia->Release(Seen.Dev->DriveLetter, "done", released))
        RunDoneCommand(event);
}

void TStation::RunDoneCommand(const TStationEvent& Event) {
    const std::string& command =
        FOptions.DoneCommand.empty() ? FSettings.DoneCommand : FOptions.DoneCommand;
    FCommands.Start(command, Event, FSettings.DoneTimeoutSeconds);
}

int TStation::WaitMs() const {
    std::optional<std::chrono::steady_clock::time_point> next = FCommands.NextLook();
    if (const auto media = FMedia ? FMedia->NextTry() : std::nullopt)
        next = next ? std::min(*next, *media) : *media;
    return MillisecondsUntil(next);
}

} // namespace pelto::cli
