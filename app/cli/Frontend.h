#pragma once

#include "app/cli/Options.h"
#include "app/cli/platform/EventLoop.h"
#include "foundation/PeltoInfo.h"
#include "update/engine/ConnectThread.h"
#include "update/selfupdate/AppSelfUpdate.h"

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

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
    // A device the connection thread reported and has not reported gone.
    struct TShown {
        std::shared_ptr<TPeltoInfo> Dev;
        std::array<TUpdateState, DeviceUpdateCount> Last{};
        // Whether the row said "could not check" when last shown.
        std::array<bool, DeviceUpdateCount> LastUnchecked{};
        std::array<int, DeviceUpdateCount> LastStep{};
        std::array<bool, DeviceUpdateCount> Started{};
    };

    void DeviceConnected(const TPeltoInfoList& Devices);
    void DeviceDisconnected(const TPeltoInfoList& Devices);
    void Refresh();
    void DeviceChanged(TObject* Sender);
    void StartWanted(TShown& Shown);
    void StartUpdate(TShown& Shown, TUpdateType Kind);
    void UpdateEnded(TPeltoInfo* Dev, TUpdateType Kind, bool Success);
    void StartRepair();
    void AppUpdateReady();
    void SelfUpdateProgress(int PercentDone, const std::string& Status);
    void SelfUpdateFinished(bool Success, const std::string& Error);
    TShown* Find(const TObject* Dev);
    // Whether Dev is a device this run is about (all, or the one of --device).
    bool Concerns(const TPeltoInfo& Dev) const;
    bool Wanted(const TPeltoInfo& Dev, TUpdateType Kind) const;
    bool WorkDone() const;
    int ExitStatus() const;
    void Print(const std::string& Line);
    void ShowProgress(TShown& Shown, TUpdateType Kind);

    TCliOptions FOptions;
    TEventLoop& FLoop;
    std::FILE* FOut;
    bool FTerminal;
    bool FProgressOpen = false;
    std::unique_ptr<TConnectThread> FConn;
    std::vector<TShown> FDevices;
    int FSeen = 0;
    int FRunning = 0;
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
