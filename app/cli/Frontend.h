#pragma once

#include "app/cli/Options.h"
#include "app/cli/platform/EventLoop.h"
#include "foundation/PeltoInfo.h"
#include "update/engine/ConnectThread.h"
#include "update/engine/UpdateSession.h"
#include "update/selfupdate/AppSelfUpdate.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>

namespace pelto::cli {

// The command-line program over the connection thread: the event loop is its
// user-interface thread; every handler below runs there.
class TFrontend {
  public:
    TFrontend(const TCliOptions& Options, TEventLoop& Loop, std::FILE* Out);
    ~TFrontend();
    TFrontend(const TFrontend&) = delete;
    TFrontend& operator=(const TFrontend&) = delete;

    // Runs until interrupted, or with --once until the work is done; the exit status.
    int Run();

  private:
    // What was printed last of a device of the session, per kind.
    struct TPrinted {
        std::array<TUpdateState, DeviceUpdateCount> Last{};
        // Whether the row said "could not check" when last shown.
        std::array<bool, DeviceUpdateCount> LastUnchecked{};
        std::array<int, DeviceUpdateCount> LastStep{};
    };

    void DeviceConnected(const TPeltoInfoList& Devices);
    void DeviceDisconnected(const TPeltoInfoList& Devices);
    void Refresh();
    void DeviceChanged(TObject* Sender);
    void StartWanted(TSessionDevice& Device);
    void StartUpdate(TSessionDevice& Device, TUpdateType Kind);
    void UpdateEnded(const TSessionEnd& End);
    void StartRepair();
    void AppUpdateReady();
    void SelfUpdateProgress(int PercentDone, const std::string& Status);
    void SelfUpdateFinished(bool Success, const std::string& Error);
    // Whether Dev is a device this run is about (all, or the one of --device).
    bool Concerns(const TPeltoInfo& Dev) const;
    bool Wanted(const TPeltoInfo& Dev, TUpdateType Kind) const;
    // The updates and the repair started and not yet ended.
    int Running() const;
    bool WorkDone() const;
    int ExitStatus() const;
    void Print(const std::string& Line);
    void ShowProgress(const TPeltoInfo& Dev, TPrinted& Printed, TUpdateType Kind);

    TCliOptions FOptions;
    TEventLoop& FLoop;
    std::FILE* FOut;
    bool FTerminal;
    bool FProgressOpen = false;
    // Before the connection thread, which may still hold ends of its updates.
    TUpdateSession FSession;
    std::unique_ptr<TConnectThread> FConn;
    std::map<const TPeltoInfo*, TPrinted> FPrinted;
    int FSeen = 0;
    // The repair of --repair, started and its end not yet handed over.
    bool FRepairing = false;
    int FFailed = 0;
    bool FLoopError = false;
    std::shared_ptr<TPeltoInfo> FRepairDev;
    std::shared_ptr<TPeltoUpdateInfo> FRepairUpt;
    std::unique_ptr<TAppSelfUpdate> FSelfUpdate;
    // Started and its end not yet handed over.
    bool FSelfUpdating = false;
    // The newer program version published and not installed by this run.
    std::string FNewerProgram;
    std::string FSelfUpdateStatus;
};

} // namespace pelto::cli
