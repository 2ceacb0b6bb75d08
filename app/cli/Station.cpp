#include "app/cli/Station.h"

#include "app/cli/DeviceReport.h"
#include "app/cli/platform/StopGuard.h"
#include "device/ComponentUSB.h"
#include "device/drive/DriveIdentification.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/VersionText.h"
#include "foundation/platform/LocalTime.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace pelto::cli {
namespace {

// Covers the teardown of FConn alone; releasing media and waiting for commands come after the
// guard is gone.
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

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    platform::UtcCalendar(now, parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Where the station mounts media itself: the runtime folder systemd made for it, or its own
// folder under /run.
std::string MountFolder() {
    const char* runtime = std::getenv("RUNTIME_DIRECTORY");
    // Only an absolute path is taken. The variable may list several folders split by colons, of
    // which the first counts: /run/a:/run/b gives /run/a. Without a colon find returns npos and
    // the whole text is kept.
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
    // Must go first: members are destroyed in reverse order of declaration, so FDevices and
    // FCommands would vanish before FConn, whose callbacks use this object. After a full Run it is
    // already empty and this does nothing.
    FConn.reset();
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
        for (TSessionDevice& device : FSession.Devices())
            CheckDone(device);
        if (FMedia)
            FMedia->Poll();
        FCommands.Reap();
        if (FLoopError && FSession.Running() == 0)
            break;
    }
    // Updates still running are cancelled by the stop; a device keeps its old files, as
    // everything is written under a temporary name and renamed into place.
    for (const TSessionDevice& device : FSession.Devices())
        for (int kind = 0; kind < DeviceUpdateCount; ++kind)
            if (device.Running[kind]) {
                TStationEvent event = DeviceEvent(*device.Dev, "update-ended");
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
        FSession.Add(dev, FConn->CompletedPasses());
        Emit(DeviceEvent(*dev, "found"), true);
    }
}

void TStation::DeviceDisconnected(const TPeltoInfoList& Devices) {
    // Its reports after this are not heard: the thread that makes them holds it.
    for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
        const TSessionDevice* device = FSession.Find(dev.get());
        const bool unfinished = device && !device->Done;
        TStationEvent event = DeviceEvent(*dev, "gone");
        if (unfinished)
            event.Set("PELTO_RESULT", "unfinished");
        // The state keeps what was done to it; only an unfinished device is noted gone.
        Emit(event, unfinished);
        FSession.Remove(dev.get());
    }
}

void TStation::StartPending() {
    for (TSessionDevice& device : FSession.Devices()) {
        for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
            const auto type = static_cast<TUpdateType>(kind);
            if (device.Started[kind] || !TUpdateSession::Startable(*device.Dev, type))
                continue;
            TStationEvent event = DeviceEvent(*device.Dev, "update-started");
            event.Set("PELTO_UPDATE", KindWord(type));
            Emit(event, false);
            // Startable above: the kind has its record, so the start cannot be refused.
            (void)FSession.Start(*FConn, device, type,
                                 [this](const TSessionEnd& End) { UpdateEnded(End); });
        }
    }
}

void TStation::UpdateEnded(const TSessionEnd& End) {
    const char* result = End.Success ? "ok" : "failed";
    if (!End.Device) {
        // Pulled out meanwhile: its object is let go, only the result is told.
        TStationEvent event;
        event.Set("PELTO_EVENT", "update-ended")
            .Set("PELTO_UPDATE", KindWord(End.Kind))
            .Set("PELTO_RESULT", result);
        Emit(event, false);
        return;
    }
    TStationEvent event = DeviceEvent(*End.Device->Dev, "update-ended");
    event.Set("PELTO_UPDATE", KindWord(End.Kind)).Set("PELTO_RESULT", result);
    if (End.Success)
        event.Set("PELTO_BYTES", std::to_string(End.Bytes));
    Emit(event, false);
}

void TStation::CheckDone(TSessionDevice& Device) {
    if (!TUpdateSession::CheckDone(Device, FConn->CompletedPasses()))
        return;
    const TSessionVerdict verdict = TUpdateSession::Verdict(*Device.Dev);
    TStationEvent event = DeviceEvent(*Device.Dev, "done");
    std::string updated;
    for (const TUpdateType kind : Device.Updated)
        updated += (updated.empty() ? "" : ",") + KindWord(kind);
    const char* result = Device.Failed           ? "failed"
                         : verdict.Pending       ? "incomplete"
                         : verdict.CouldNotCheck ? "not-checked"
                         : updated.empty()       ? "up-to-date"
                                                 : "updated";
    event.Set("PELTO_UPDATE", updated)
        .Set("PELTO_RESULT", result)
        .Set("PELTO_BYTES", std::to_string(Device.Bytes));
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
    if (!FMedia || !FMedia->Release(Device.Dev->DriveLetter, "done", released))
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
