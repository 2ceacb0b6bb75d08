#pragma once

#include "app/cli/DoneCommands.h"
#include "app/cli/Options.h"
#include "app/cli/StationEvent.h"
#include "app/cli/StationMedia.h"
#include "app/cli/StationSettings.h"
#include "app/cli/StationState.h"
#include "app/cli/platform/EventLoop.h"
#include "foundation/PeltoInfo.h"
#include "update/engine/ConnectThread.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace pelto::cli {

// pelto-cli --station: an unattended machine that every club device is plugged into. Each
// Pelto that appears gets all of its pending updates without a question, is announced when
// they are over, and is left alone until it is plugged in again. Every step is an event
// line (and a journal entry under systemd); the last word on each device is kept in the
// state folder for --station-status.
class TStation {
  public:
    TStation(const TCliOptions& Options, TEventLoop& Loop, std::FILE* Out);
    ~TStation();
    TStation(const TStation&) = delete;
    TStation& operator=(const TStation&) = delete;

    // Runs until SIGINT or SIGTERM; the exit status.
    int Run();

  private:
    struct TSeen {
        std::shared_ptr<TPeltoInfo> Dev;
        // Its checks are over once the pass that reported it has ended.
        uint64_t ReportedInPass = 0;
        std::array<bool, DeviceUpdateCount> Started{};
        std::array<bool, DeviceUpdateCount> Running{};
        std::vector<std::string> Updated;
        int64_t Bytes = 0;
        bool Failed = false;
        bool Done = false;
    };

    void DeviceConnected(const TPeltoInfoList& Devices);
    void DeviceDisconnected(const TPeltoInfoList& Devices);
    void StartPending();
    void UpdateEnded(TPeltoInfo* Dev, TUpdateType Kind, bool Success);
    void CheckDone(TSeen& Seen);
    void RunDoneCommand(const TStationEvent& Event);
    // How long the loop may sleep: until a command's time, or a card's next try.
    int WaitMs() const;
    TSeen* Find(const TObject* Dev);
    TStationEvent DeviceEvent(const TPeltoInfo& Dev, const char* What) const;
    void Emit(const TStationEvent& Event, bool Remembered);
    // Keeps Event, with its time, as the device's last word for --station-status.
    void Remember(const TStationEvent& Event);

    TCliOptions FOptions;
    TEventLoop& FLoop;
    TEventSink FSink;
    TStationState FState;
    TStationSettings FSettings;
    std::unique_ptr<TStationMedia> FMedia;
    std::unique_ptr<TConnectThread> FConn;
    std::vector<TSeen> FDevices;
    TDoneCommands FCommands;
    int FRunning = 0;
    bool FLoopError = false;
};

} // namespace pelto::cli
