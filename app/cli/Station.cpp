/*
 * Drives the unattended update of devices from a single loop in Run. Callbacks of FConn add
 * devices to FDevices, start their updates and note how these ended; after each loop step
 * CheckDone looks whether a device has nothing left to wait for. A finished device is announced,
 * its medium is released and the done command is started, which ReapCommands later collects.
 * FRunning counts the updates under way across all devices, including those already pulled out.
 * What happens is passed through Emit, which logs it, sends it out and, if asked, stores it.
 */
#include "app/cli/Station.h"

#include "app/cli/DeviceReport.h"
#include "app/cli/StopGuard.h"
#include "device/ComponentUSB.h"
#include "device/DriveIdentification.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/VersionText.h"
#include "update/UpdateRules.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace pelto::cli {
namespace {

// Also the pause between two looks at the commands in WaitForCommands.
constexpr int LoopStepMs = 100;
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

// True when an update object is there and this software type takes that kind. The progress state
// is not looked at, so it also holds for an update that has ended.
bool Applies(const TPeltoInfo& Dev, TUpdateType Kind) {
    return Dev.Update[Kind] != nullptr && HasUpdate(Dev.SoftwareType, Kind);
}

bool Startable(const TPeltoInfo& Dev, TUpdateType Kind) {
    return Applies(Dev, Kind) && CanStartUnattended(Kind, Dev.UpdProgress[Kind].State);
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Splits at any white space, tabs and line ends included. Quotes have no meaning: lamp "on now"
// gives the three words lamp, "on and now".
std::vector<std::string> SplitAtBlanks(const std::string& Text) {
    std::istringstream in(Text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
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
    : FOptions(Options), FLoop(Loop), FSink(Out), FState(StationStateFolder()) {}

TStation::~TStation() {
    // Must go first: members are destroyed in reverse order of declaration, so FDevices and
    // FCommands would vanish before FConn, whose callbacks use this object. After a full Run it is
    // already empty and this does nothing.
    FConn.reset();
}

// Compares addresses and never looks into Dev, so UpdateEnded may ask about an object that no
// longer exists. The result points into FDevices and is void once an entry is added or erased.
TStation::TSeen* TStation::Find(const TObject* Dev) {
    const auto it = std::find_if(FDevices.begin(), FDevices.end(),
                                 [Dev](const TSeen& seen) { return seen.Dev == Dev; });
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

// Remember decides whether the event also becomes part of the stored state. The time is set on the
// copy alone, so the printed line and the log text carry no PELTO_TIME.
void TStation::Emit(const TStationEvent& Event, bool Remember) {
    WriteLog("Station: " + FormatEventLine(Event));
    FSink.Send(Event);
    if (Remember) {
        TStationEvent kept = Event;
        kept.Set("PELTO_TIME", UtcNow());
        if (!FState.Record(kept))
            WriteLog("Station: could not write " + FState.FilePath());
    }
}

int TStation::Run() {
    // Earlier state is read before the first Emit that could record something.
    FState.Load();
    FSettings = TStationSettings::Load(StationStateFolder());
    // Nobody mounts cards on a machine without a desktop; where the system's media are not
    // looked at (PELTO_SYSTEM_MEDIA=0), none are mounted either.
    if (FSettings.Mount && SystemMediaWanted())
        FMedia = std::make_unique<TStationMedia>(
            MountFolder(), FSettings.MountLabels,
            [this](const TStationEvent& Event) { Emit(Event, false); });
    FConn = std::make_unique<TConnectThread>(FOptions.IntervalMs, true);
    FLoop.WatchDeviceChanges(FConn->ComponentUsb());
    // The callbacks are all in place before Start, so the first pass cannot report a device to
    // nobody.
    FConn->OnDeviceConnected = [this](TObject*, const TPeltoInfoList& Devices) {
        DeviceConnected(Devices);
    };
    FConn->OnDeviceDisconnected = [this](TObject*, const TPeltoInfoList& Devices) {
        DeviceDisconnected(Devices);
    };
    // Both events lead to the same call; that is harmless because StartPending skips kinds already
    // marked in Started.
    FConn->OnRefresh = [this](TObject*) { StartPending(); };
    FConn->OnVersionUpdateReady = [this](TObject*) { StartPending(); };
    FConn->OnException = [this](TObject*, const std::exception& Error) {
        TStationEvent event;
        event.Set("PELTO_EVENT", "error").Set("PELTO_RESULT", Error.what());
        Emit(event, false);
        // Only noted here; the loop in Run decides when to leave.
        FLoopError = true;
    };
    TStationEvent started;
    started.Set("PELTO_EVENT", "station-started");
    Emit(started, false);
    FConn->Start();
    if (FMedia)
        FMedia->Start(FLoop);

    while (FLoop.RunOnce(LoopStepMs)) {
        for (TSeen& seen : FDevices)
            CheckDone(seen);
        if (FMedia)
            FMedia->Poll();
        ReapCommands();
        // After an error the loop goes on until the running updates have ended, so that they are
        // not cut off. With FRunning at 2 it takes two more calls of UpdateEnded before it leaves.
        if (FLoopError && FRunning == 0)
            break;
    }
    // Updates still running are cancelled by the stop; a device keeps its old files, as
    // everything is written under a temporary name and renamed into place.
    for (const TSeen& seen : FDevices)
        for (int kind = 0; kind < DeviceUpdateCount; ++kind)
            if (seen.Running[kind]) {
                // Told before FConn is torn down, because DeviceEvent reads the device object. It
                // is remembered, so the state does not go on showing the device as merely found.
                TStationEvent event = DeviceEvent(*seen.Dev, "update-ended");
                event.Set("PELTO_UPDATE", KindWord(static_cast<TUpdateType>(kind)))
                    .Set("PELTO_RESULT", "cancelled");
                Emit(event, true);
            }
    TStationEvent stopping;
    stopping.Set("PELTO_EVENT", "station-stopping");
    Emit(stopping, false);
    {
        const TStopGuard guard(FLoop.SignalDescriptor(), StopLimit, stdout);
        // Updates are stopped before ReleaseAll unmounts the media they write to.
        FConn.reset();
    }
    if (FMedia)
        FMedia->ReleaseAll("stopped");
    WaitForCommands();
    // A failed update does not show in the status; it is told by the device's own events.
    return FLoopError ? esFailed : esDone;
}

void TStation::DeviceConnected(const TPeltoInfoList& Devices) {
    for (TPeltoInfo* dev : Devices) {
        TSeen seen;
        seen.Dev = dev;
        // The pass that reports the device has not been counted yet. Found with 3 passes
        // completed, the device is not judged by CheckDone until the count reaches 4.
        seen.ReportedInPass = FConn->CompletedPasses();
        FDevices.push_back(seen);
        Emit(DeviceEvent(*dev, "found"), true);
    }
}

void TStation::DeviceDisconnected(const TPeltoInfoList& Devices) {
    // The objects are freed after this event: every reference goes now.
    for (TPeltoInfo* dev : Devices) {
        // May be null for a device that is not in FDevices; it is then told as gone, but not
        // remembered. The pointer is void after the erase below, so the event is sent first.
        const TSeen* seen = Find(dev);
        TStationEvent event = DeviceEvent(*dev, "gone");
        if (seen && !seen->Done)
            event.Set("PELTO_RESULT", "unfinished");
        // The state keeps what was done to it; only an unfinished device is noted gone.
        Emit(event, seen && !seen->Done);
        // FRunning is not lowered here for updates still under way; UpdateEnded does that even
        // when the device is no longer found.
        std::erase_if(FDevices, [dev](const TSeen& known) { return known.Dev == dev; });
    }
}

void TStation::StartPending() {
    for (TSeen& seen : FDevices) {
        for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
            const auto type = static_cast<TUpdateType>(kind);
            if (seen.Started[kind] || !Startable(*seen.Dev, type))
                continue;
            // Set before the start and never cleared, so a kind is tried once for as long as the
            // device stays plugged in, whether the start succeeds or not.
            seen.Started[kind] = true;
            TPeltoInfo* dev = seen.Dev;
            TStationEvent event = DeviceEvent(*dev, "update-started");
            event.Set("PELTO_UPDATE", KindWord(type));
            Emit(event, false);
            // The callback keeps the device pointer and not a reference to seen, because entries
            // of FDevices move when others are added or erased.
            seen.Running[kind] =
                StartUpdate(*FConn, *dev, type, [this, dev, type](TObject*, bool Success) {
                    UpdateEnded(dev, type, Success);
                });
            // Counted only if the update really started, to match the one decrement in
            // UpdateEnded. A refused start has no end event; CheckDone may then find the update
            // still pending.
            FRunning += seen.Running[kind] ? 1 : 0;
        }
    }
}

void TStation::UpdateEnded(TPeltoInfo* Dev, TUpdateType Kind, bool Success) {
    // Lowered before the lookup, so that updates of devices pulled out count as ended too.
    // Otherwise FRunning would stay above 0 and Run could not leave after an error.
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
    // A file whose size comes back negative adds nothing: sizes 500, -1 and 200 give 700.
    int64_t bytes = 0;
    if (Success && Dev->Update[Kind])
        for (const std::string& file : Dev->Update[Kind]->UpdateFiles)
            bytes += std::max<int64_t>(FileSizeOf(file), 0);
    TStationEvent event = DeviceEvent(*Dev, "update-ended");
    event.Set("PELTO_UPDATE", KindWord(Kind)).Set("PELTO_RESULT", Success ? "ok" : "failed");
    if (Success) {
        event.Set("PELTO_BYTES", std::to_string(bytes));
        seen->Updated.push_back(KindWord(Kind));
        seen->Bytes += bytes;
    } else {
        // One failure marks the device for good; its other kinds still run to their end.
        seen->Failed = true;
    }
    // Not remembered, as the done event that follows carries the totals.
    Emit(event, false);
}

// Called for each device after each loop step. It returns without a trace while anything is open
// and announces the device once, when nothing is.
void TStation::CheckDone(TSeen& Seen) {
    if (Seen.Done || FConn->CompletedPasses() <= Seen.ReportedInPass)
        return;
    bool pending = false;
    bool unchecked = false;
    for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
        const auto type = static_cast<TUpdateType>(kind);
        // Any one kind still running, startable but not yet started, or in transfer holds back the
        // whole device. Startable kinds are started by StartPending, not here.
        if (Seen.Running[kind] || (!Seen.Started[kind] && Startable(*Seen.Dev, type)) ||
            IsTransferring(Seen.Dev->UpdProgress[kind].State))
            return;
        const TUpdateState state = Seen.Dev->UpdProgress[kind].State;
        // A kind that this software type does not have cannot make the device count as unchecked.
        unchecked =
            unchecked || (HasUpdate(Seen.Dev->SoftwareType, type) && RowUnchecked(*Seen.Dev, type));
        pending = pending || (Applies(*Seen.Dev, type) && IsPending(state));
    }
    // Ends the checks for this device and also tells DeviceDisconnected that pulling it out now is
    // no longer unfinished.
    Seen.Done = true;
    TStationEvent event = DeviceEvent(*Seen.Dev, "done");
    std::string updated;
    for (const std::string& word : Seen.Updated)
        updated += (updated.empty() ? "" : ",") + word;
    // The worst outcome wins. If one kind succeeded and another failed, the result is "failed",
    // while PELTO_UPDATE still names the one that succeeded.
    const char* result = Seen.Failed       ? "failed"
                         : pending         ? "incomplete"
                         : unchecked       ? "not-checked"
                         : updated.empty() ? "up-to-date"
                                           : "updated";
    event.Set("PELTO_UPDATE", updated)
        .Set("PELTO_RESULT", result)
        .Set("PELTO_BYTES", std::to_string(Seen.Bytes));
    Emit(event, true);
    // Given back before it is announced, so that it may be pulled out when the lamp lights.
    if (FMedia)
        FMedia->Release(Seen.Dev->DriveLetter, "done");
    RunDoneCommand(event);
}

void TStation::RunDoneCommand(const TStationEvent& Event) {
    // The command line goes before the settings file; the two are not combined.
    const std::string& command =
        FOptions.DoneCommand.empty() ? FSettings.DoneCommand : FOptions.DoneCommand;
    const std::vector<std::string> words = SplitAtBlanks(command);
    // Also the case for a command made of blanks only.
    if (words.empty())
        return;
    // No shell: the words are the program and its arguments; what was done goes in the
    // environment, where no device name can turn into a command.
    std::vector<std::string> environment;
    // Inherited PELTO_ variables are dropped, so a field missing from this event cannot be filled
    // by a stale value from the station's own environment.
    for (char** entry = environ; *entry; ++entry)
        if (!std::string(*entry).starts_with("PELTO_"))
            environment.emplace_back(*entry);
    // Empty fields are passed as well, unlike in the event line: a device that needed nothing
    // gives the command an empty PELTO_UPDATE.
    for (const auto& [name, value] : Event.Fields)
        environment.push_back(name + '=' + value);
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // Built only after environment is complete: its pointers lead into those strings, which may
    // move whenever the vector grows. Like argv, the list must end with a null pointer.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The program's blocked SIGINT and SIGTERM are not the command's.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // Returns the error number instead of setting errno, hence strerror(error) below. A program
    // name without a slash is looked up along PATH.
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    const std::string device = Event.Get("PELTO_DEVICE");
    if (error != 0) {
        TStationEvent failed;
        failed.Set("PELTO_EVENT", "done-command")
            .Set("PELTO_DEVICE", device)
            .Set("PELTO_RESULT", Format("could not run %s: %s", words[0], std::strerror(error)));
        Emit(failed, false);
        return;
    }
    // The entry keeps the process id until ReapCommands has collected it. The deadline uses the
    // steady clock, so setting the system time does not move it.
    FCommands.push_back(
        {pid, device,
         std::chrono::steady_clock::now() + std::chrono::seconds(FSettings.DoneTimeoutSeconds)});
}

void TStation::ReapCommands() {
    const auto now = std::chrono::steady_clock::now();
    // The predicate does the work as well: it collects or kills the command, sends its event and
    // returns true to drop the entry. False keeps a command that is still within its time.
    std::erase_if(FCommands, [&](const TCommand& command) {
        int status = 0;
        std::string result;
        // With WNOHANG the call returns 0 at once while the command runs, so the loop in Run is
        // not held up. Asking for one process id leaves other children alone.
        if (::waitpid(command.Pid, &status, WNOHANG) == command.Pid) {
            if (WIFEXITED(status))
                result = WEXITSTATUS(status) == 0 ? "ok" : Format("exit %d", WEXITSTATUS(status));
            else
                result = Format("signal %d", WTERMSIG(status));
        } else if (now >= command.Deadline) {
            // A lamp that hangs must not keep a process per device forever.
            ::kill(command.Pid, SIGKILL);
            ::waitpid(command.Pid, nullptr, 0);
            result = Format("killed after %d s", FSettings.DoneTimeoutSeconds);
        } else {
            return false;
        }
        TStationEvent event;
        event.Set("PELTO_EVENT", "done-command")
            .Set("PELTO_DEVICE", command.Device)
            .Set("PELTO_RESULT", result);
        Emit(event, false);
        return true;
    });
}

void TStation::WaitForCommands() {
    // Comes to an end because a command that does not exit by itself is killed at its deadline,
    // and none are added once the loop in Run is over.
    while (!FCommands.empty()) {
        ReapCommands();
        if (!FCommands.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(LoopStepMs));
    }
}

} // namespace pelto::cli
