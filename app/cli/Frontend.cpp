#include "app/cli/Frontend.h"

#include "app/cli/DeviceReport.h"
#include "app/cli/platform/Console.h"
#include "app/cli/platform/StopGuard.h"
#include "device/ComponentUSB.h"
#include "foundation/AppVersion.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/PrintableText.h"
#include "update/engine/UpdateRules.h"

#include <algorithm>

namespace pelto::cli {
namespace {

// Stopping joins the connection thread and its update threads, which notice a stop within
// a block of a transfer; a call that has not returned by then never will.
constexpr std::chrono::seconds StopLimit{10};
// Without a terminal, a progress line per quarter.
constexpr int ProgressSteps = 4;

// A state no device has: the first report of a device always shows its states.
constexpr auto NotShown = static_cast<TUpdateState>(0xFF);

} // namespace

TFrontend::TFrontend(const TCliOptions& Options, TEventLoop& Loop, std::FILE* Out)
    : FOptions(Options), FLoop(Loop), FOut(Out), FTerminal(platform::IsTerminal(Out)) {}

TFrontend::~TFrontend() {
    FConn.reset(); // stops the loop and every update thread first
    FSelfUpdate.reset();
    FRepairDev.reset();
    FRepairUpt.reset();
}

void TFrontend::Print(const std::string& Line) {
    if (FProgressOpen)
        std::fputc('\n', FOut);
    FProgressOpen = false;
    std::fprintf(FOut, "%s\n", PrintableText(Line).c_str());
    std::fflush(FOut);
}

TFrontend::TShown* TFrontend::Find(const TObject* Dev) {
    const auto it = std::find_if(FDevices.begin(), FDevices.end(),
                                 [Dev](const TShown& shown) { return shown.Dev.get() == Dev; });
    return it == FDevices.end() ? nullptr : &*it;
}

int TFrontend::Run() {
    FConn = std::make_unique<TConnectThread>(FOptions.IntervalMs, FOptions.AutoDownload);
    FLoop.WatchDeviceChanges(FConn->ComponentUsb());
    FConn->OnDeviceConnected = [this](TObject*, const TPeltoInfoList& Devices) {
        DeviceConnected(Devices);
    };
    FConn->OnDeviceDisconnected = [this](TObject*, const TPeltoInfoList& Devices) {
        DeviceDisconnected(Devices);
    };
    FConn->OnRefresh = [this](TObject*) { Refresh(); };
    FConn->OnVersionUpdateReady = [this](TObject*) {
        for (TShown& shown : FDevices)
            StartWanted(shown);
    };
    FConn->OnAppUpdateReady = [this](TObject*) { AppUpdateReady(); };
    FConn->OnException = [this](TObject*, const std::exception& Error) {
        Print(Format("Error: %s; devices are no longer detected", Error.what()));
        FLoopError = true;
    };
    // The end of a pass is handed over, so that --once ends as soon as its work is done.
    FConn->OnPassEnded = [](TObject*) {};
    Print("Looking for Pelto devices...");
    if (FOptions.RepairKind)
        StartRepair();
    FConn->Start();

    // Every change of what WorkDone asks is handed over: the loop sleeps until one comes.
    while (FLoop.RunOnce(-1)) {
        if (FOptions.Once && WorkDone())
            break;
        if (FLoopError && FRunning == 0)
            break;
    }
    if (FLoop.Interrupted())
        Print("Interrupted; stopping.");
    const int status = ExitStatus();
    const TStopGuard guard(FLoop.SignalWaitObject(), StopLimit, FOut);
    FConn.reset();
    return status;
}

bool TFrontend::WorkDone() const {
    // The self-update's own flag drops only after its end was handed over: the loop would
    // not be woken again to see it.
    return FConn->CompletedPasses() >= 1 && FRunning == 0 && !FSelfUpdating;
}

int TFrontend::ExitStatus() const {
    if (!FOptions.Once)
        return FLoop.Interrupted() ? esDone : (FLoopError ? esFailed : esDone);
    if (FLoopError || FFailed > 0)
        return esFailed;
    if (FSeen == 0)
        return esNoDevice;
    bool unchecked = false;
    bool pending = false;
    for (const TShown& shown : FDevices) {
        if (!Concerns(*shown.Dev))
            continue;
        for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
            const auto type = static_cast<TUpdateType>(kind);
            if (!HasUpdate(shown.Dev->SoftwareType, type))
                continue;
            unchecked = unchecked || RowUnchecked(*shown.Dev, type);
            pending = pending || IsPending(shown.Dev->UpdProgress[kind].State);
        }
    }
    if (unchecked)
        return esNotChecked;
    if (pending)
        return esUpdatesPending;
    return FNewerProgram.empty() ? esDone : esNewerProgram;
}

void TFrontend::DeviceConnected(const TPeltoInfoList& Devices) {
    for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
        if (Concerns(*dev))
            ++FSeen;
        TShown shown;
        shown.Dev = dev;
        shown.Last.fill(NotShown);
        FDevices.push_back(shown);
        dev->Changed = [this](TObject* Sender) { DeviceChanged(Sender); };
        Print("Found: " + DeviceLine(*dev));
    }
}

void TFrontend::DeviceDisconnected(const TPeltoInfoList& Devices) {
    // Its reports after this are not shown: the thread that makes them holds it.
    for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
        Print("Gone: " + DeviceLine(*dev));
        std::erase_if(FDevices, [&dev](const TShown& shown) { return shown.Dev == dev; });
    }
}

void TFrontend::Refresh() {
    for (TShown& shown : FDevices) {
        bool changed = false;
        for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
            const bool unchecked = RowUnchecked(*shown.Dev, static_cast<TUpdateType>(kind));
            changed = changed || shown.Last[kind] != shown.Dev->UpdProgress[kind].State ||
                      shown.LastUnchecked[kind] != unchecked;
            shown.Last[kind] = shown.Dev->UpdProgress[kind].State;
            shown.LastUnchecked[kind] = unchecked;
        }
        if (changed)
            Print("  " + shown.Dev->GetName() + ": " + StatesLine(*shown.Dev));
        StartWanted(shown);
    }
}

bool TFrontend::Concerns(const TPeltoInfo& Dev) const {
    return FOptions.Device.empty() || FOptions.Device == Dev.DriveLetter;
}

bool TFrontend::Wanted(const TPeltoInfo& Dev, TUpdateType Kind) const {
    if (!FOptions.Update || (FOptions.UpdateKind && *FOptions.UpdateKind != Kind))
        return false;
    if (!Concerns(Dev))
        return false;
    return HasUpdate(Dev.SoftwareType, Kind);
}

void TFrontend::StartWanted(TShown& Shown) {
    for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
        const auto type = static_cast<TUpdateType>(kind);
        const TUpdateState state = Shown.Dev->UpdProgress[kind].State;
        if (!Shown.Started[kind] && CanStartUnattended(type, state) && Shown.Dev->Update[kind] &&
            Wanted(*Shown.Dev, type))
            StartUpdate(Shown, type);
    }
}

void TFrontend::StartUpdate(TShown& Shown, TUpdateType Kind) {
    Shown.Started[Kind] = true;
    ++FRunning;
    TPeltoInfo* dev = Shown.Dev.get();
    Print(Format("Updating %s of %s", KindWord(Kind), dev->GetName()));
    pelto::StartUpdate(*FConn, Shown.Dev, Kind, [this, dev, Kind](TObject*, bool Success) {
        UpdateEnded(dev, Kind, Success);
    });
    // The start is no change to report.
    Shown.Last[Kind] = dev->UpdProgress[Kind].State;
}

void TFrontend::UpdateEnded(TPeltoInfo* Dev, TUpdateType Kind, bool Success) {
    --FRunning;
    if (!Success)
        ++FFailed;
    // A device unplugged meanwhile is no longer shown; only the result is counted.
    TShown* shown = Find(Dev);
    const std::string name = shown ? Dev->GetName() : std::string("a device that is gone");
    Print(Format("%s update of %s %s", KindWord(Kind), name, Success ? "finished" : "failed"));
    if (shown)
        Print("  " + Dev->GetName() + ": " + StatesLine(*Dev));
}

void TFrontend::StartRepair() {
    FRepairDev = std::make_shared<TPeltoInfo>();
    FRepairDev->DriveLetter = FOptions.Device;
    FRepairDev->SoftwareType = *FOptions.RepairKind;
    FRepairUpt = std::make_shared<TPeltoUpdateInfo>();
    FRepairUpt->UpdateType = utRepair;
    FRepairUpt->SoftwareType = *FOptions.RepairKind;
    ++FRunning;
    Print(Format("Repairing the device at %s as a %s", FOptions.Device,
                 GetPeltoTypeCaption(*FOptions.RepairKind)));
    FConn->UpdatePelto(FRepairDev, FRepairUpt, [this](TObject*, bool Success) {
        --FRunning;
        if (!Success)
            ++FFailed;
        Print(Success ? "Repair finished; the device is looked for again"
                      : "Repair failed, or nothing needed repair");
    });
}

void TFrontend::AppUpdateReady() {
    const std::string version = FConn->AvailableAppVersion();
    if (version.empty() || (FSelfUpdate && FSelfUpdate->Running()))
        return;
    FNewerProgram = version;
    Print(Format("A newer Pelto Updater is published: %s (this is %s)", version, AppVersionText));
    std::string reason;
    if (FOptions.UpdateSelf) {
        if (!FSelfUpdate) {
            FSelfUpdate = std::make_unique<TAppSelfUpdate>();
            FSelfUpdate->OnProgress = [this](int Percent, const std::string& Status) {
                SelfUpdateProgress(Percent, Status);
            };
            FSelfUpdate->OnFinished = [this](bool Success, bool, const std::string& Error) {
                FSelfUpdating = false;
                SelfUpdateFinished(Success, Error);
            };
        }
        if (FSelfUpdate->CanInstall(reason)) {
            Print("Asking PackageKit to install it from the vendor's repository...");
            FSelfUpdating = FSelfUpdate->Start(version, true); // asked for on the command line
            return;
        }
        Print("It cannot be installed from here: " + reason);
        WriteLog(Format("PU version (%s) not installed: %s", version, reason));
    }
    Print(ManualUpdateAdvice(version));
}

void TFrontend::SelfUpdateProgress(int PercentDone, const std::string& Status) {
    // One line per step of the package manager, not per percent.
    if (Status.empty() || Status == FSelfUpdateStatus)
        return;
    FSelfUpdateStatus = Status;
    Print(PercentDone < 0 ? Format("PackageKit: %s", Status)
                          : Format("PackageKit: %s (%d%%)", Status, PercentDone));
}

void TFrontend::SelfUpdateFinished(bool Success, const std::string& Error) {
    if (Success) {
        Print(Format("Pelto Updater %s installed; it runs from the next start", FNewerProgram));
        FNewerProgram.clear();
        return;
    }
    Print(Format("Pelto Updater %s was not installed: %s", FNewerProgram, Error));
    ++FFailed;
}

void TFrontend::DeviceChanged(TObject* Sender) {
    TShown* shown = Find(Sender);
    if (!shown)
        return; // reported gone: its last reports are not shown
    for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
        const auto type = static_cast<TUpdateType>(kind);
        const TUpdateState state = shown->Dev->UpdProgress[kind].State;
        const bool unchecked = RowUnchecked(*shown->Dev, type);
        if (IsTransferring(state)) {
            ShowProgress(*shown, type);
        } else if (state != shown->Last[kind] || unchecked != shown->LastUnchecked[kind]) {
            // A check made again may change what the row says and not the state.
            Print(Format("  %s: %s %s", shown->Dev->GetName(), KindWord(type),
                         RowText(*shown->Dev, type)));
        }
        shown->Last[kind] = state;
        shown->LastUnchecked[kind] = unchecked;
    }
}

void TFrontend::ShowProgress(TShown& Shown, TUpdateType Kind) {
    const TUpdProgress& progress = Shown.Dev->UpdProgress[Kind];
    const std::string line = Format("  %s %s: %s %s", Shown.Dev->GetName(), KindWord(Kind),
                                    StateText(progress.State), ProgressBar(progress));
    if (FTerminal) {
        std::fprintf(FOut, "\r%s\033[K", PrintableText(line).c_str());
        std::fflush(FOut);
        FProgressOpen = true;
        return;
    }
    const int step =
        progress.PercentDone * ProgressSteps / 100 + (progress.State == usUpdating ? 10 : 0);
    if (Shown.Last[Kind] != progress.State || step != Shown.LastStep[Kind])
        Print(line);
    Shown.LastStep[Kind] = step;
}

} // namespace pelto::cli
