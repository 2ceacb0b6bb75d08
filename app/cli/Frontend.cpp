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
    // A progress line on a terminal has no line end yet; without this the new line would be
    // written onto it.
    if (FProgressOpen)
        std::fputc('\n', FOut);
    FProgressOpen = false;
    std::fprintf(FOut, "%s\n", PrintableText(Line).c_str());
    std::fflush(FOut);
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
        for (TSessionDevice& device : FSession.Devices())
            StartWanted(device);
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
        if (FLoopError && Running() == 0)
            break;
    }
    if (FLoop.Interrupted())
        Print("Interrupted; stopping.");
    const int status = ExitStatus();
    const TStopGuard guard(FLoop.SignalWaitObject(), StopLimit, FOut);
    FConn.reset();
    return status;
}

int TFrontend::Running() const {
    return FSession.Running() + (FRepairing ? 1 : 0);
}

bool TFrontend::WorkDone() const {
    // The self-update's own flag drops only after its end was handed over: the loop would
    // not be woken again to see it.
    return FConn->CompletedPasses() >= 1 && Running() == 0 && !FSelfUpdating;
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
    for (const TSessionDevice& device : FSession.Devices()) {
        if (!Concerns(*device.Dev))
            continue;
        const TSessionVerdict verdict = TUpdateSession::Verdict(*device.Dev);
        unchecked = unchecked || verdict.CouldNotCheck;
        pending = pending || verdict.Pending;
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
        FSession.Add(dev, FConn->CompletedPasses());
        FPrinted[dev.get()].Last.fill(NotShown);
        dev->Changed = [this](TObject* Sender) { DeviceChanged(Sender); };
        Print("Found: " + DeviceLine(*dev));
    }
}

void TFrontend::DeviceDisconnected(const TPeltoInfoList& Devices) {
    // Its reports after this are not shown: the thread that makes them holds it.
    for (const std::shared_ptr<TPeltoInfo>& dev : Devices) {
        Print("Gone: " + DeviceLine(*dev));
        FSession.Remove(dev.get());
        FPrinted.erase(dev.get());
    }
}

void TFrontend::Refresh() {
    for (TSessionDevice& device : FSession.Devices()) {
        const TPeltoInfo& dev = *device.Dev;
        TPrinted& printed = FPrinted[&dev];
        bool changed = false;
        for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
            const bool unchecked = RowUnchecked(dev, static_cast<TUpdateType>(kind));
            changed = changed || printed.Last[kind] != dev.UpdProgress[kind].State ||
                      printed.LastUnchecked[kind] != unchecked;
            printed.Last[kind] = dev.UpdProgress[kind].State;
            printed.LastUnchecked[kind] = unchecked;
        }
        if (changed)
            Print("  " + dev.GetName() + ": " + StatesLine(dev));
        StartWanted(device);
    }
}

bool TFrontend::Concerns(const TPeltoInfo& Dev) const {
    return FOptions.Device.empty() || FOptions.Device == Dev.DriveLetter;
}

bool TFrontend::Wanted(const TPeltoInfo& Dev, TUpdateType Kind) const {
    // Without a kind after --update, UpdateKind is empty and every kind passes.
    if (!FOptions.Update || (FOptions.UpdateKind && *FOptions.UpdateKind != Kind))
        return false;
    if (!Concerns(Dev))
        return false;
    return HasUpdate(Dev.SoftwareType, Kind);
}

void TFrontend::StartWanted(TSessionDevice& Device) {
    for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
        const auto type = static_cast<TUpdateType>(kind);
        if (!Device.Started[kind] && TUpdateSession::Startable(*Device.Dev, type) &&
            Wanted(*Device.Dev, type))
            StartUpdate(Device, type);
    }
}

void TFrontend::StartUpdate(TSessionDevice& Device, TUpdateType Kind) {
    const TPeltoInfo& dev = *Device.Dev;
    Print(Format("Updating %s of %s", KindWord(Kind), dev.GetName()));
    // Only a Startable kind comes here, which has its record: the start cannot be refused.
    (void)FSession.Start(*FConn, Device, Kind,
                         [this](const TSessionEnd& End) { UpdateEnded(End); });
    // The start is no change to report.
    FPrinted[&dev].Last[Kind] = dev.UpdProgress[Kind].State;
}

void TFrontend::UpdateEnded(const TSessionEnd& End) {
    if (!End.Success)
        ++FFailed;
    // A device unplugged meanwhile is no longer shown; only the result is counted.
    const std::string name =
        End.Device ? End.Device->Dev->GetName() : std::string("a device that is gone");
    Print(Format("%s update of %s %s", KindWord(End.Kind), name,
                 End.Success ? "finished" : "failed"));
    if (End.Device)
        Print("  " + name + ": " + StatesLine(*End.Device->Dev));
}

void TFrontend::StartRepair() {
    FRepairDev = std::make_shared<TPeltoInfo>();
    FRepairDev->DriveLetter = FOptions.Device;
    FRepairDev->SoftwareType = *FOptions.RepairKind;
    FRepairUpt = std::make_shared<TPeltoUpdateInfo>();
    FRepairUpt->UpdateType = utRepair;
    FRepairUpt->SoftwareType = *FOptions.RepairKind;
    FRepairing = true;
    Print(Format("Repairing the device at %s as a %s", FOptions.Device,
                 GetPeltoTypeCaption(*FOptions.RepairKind)));
    FConn->UpdatePelto(FRepairDev, FRepairUpt, [this](TObject*, bool Success) {
        FRepairing = false;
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
    // A negative percentage means there is no figure, so the status is printed alone.
    Print(PercentDone < 0 ? Format("PackageKit: %s", Status)
                          : Format("PackageKit: %s (%d%%)", Status, PercentDone));
}

void TFrontend::SelfUpdateFinished(bool Success, const std::string& Error) {
    if (Success) {
        Print(Format("Pelto Updater %s installed; it runs from the next start", FNewerProgram));
        // Cleared only after the line above has named the version; ExitStatus then no longer sees
        // a newer program.
        FNewerProgram.clear();
        return;
    }
    Print(Format("Pelto Updater %s was not installed: %s", FNewerProgram, Error));
    // Makes a --once run end with esFailed, which ranks above esNewerProgram.
    ++FFailed;
}

void TFrontend::DeviceChanged(TObject* Sender) {
    const TSessionDevice* device = FSession.Find(Sender);
    if (!device)
        return; // reported gone: its last reports are not shown
    const TPeltoInfo& dev = *device->Dev;
    TPrinted& printed = FPrinted[&dev];
    for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
        const auto type = static_cast<TUpdateType>(kind);
        const TUpdateState state = dev.UpdProgress[kind].State;
        const bool unchecked = RowUnchecked(dev, type);
        if (IsTransferring(state)) {
            ShowProgress(dev, printed, type);
        } else if (state != printed.Last[kind] || unchecked != printed.LastUnchecked[kind]) {
            // A check made again may change what the row says and not the state.
            Print(Format("  %s: %s %s", dev.GetName(), KindWord(type), RowText(dev, type)));
        }
        printed.Last[kind] = state;
        printed.LastUnchecked[kind] = unchecked;
    }
}

void TFrontend::ShowProgress(const TPeltoInfo& Dev, TPrinted& Printed, TUpdateType Kind) {
    const TUpdProgress& progress = Dev.UpdProgress[Kind];
    const std::string line = Format("  %s %s: %s %s", Dev.GetName(), KindWord(Kind),
                                    StateText(progress.State), ProgressBar(progress));
    if (FTerminal) {
        std::fprintf(FOut, "\r%s\033[K", PrintableText(line).c_str());
        std::fflush(FOut);
        FProgressOpen = true;
        return;
    }
    const int step =
        progress.PercentDone * ProgressSteps / 100 + (progress.State == usUpdating ? 10 : 0);
    if (Printed.Last[Kind] != progress.State || step != Printed.LastStep[Kind])
        Print(line);
    Printed.LastStep[Kind] = step;
}

} // namespace pelto::cli
