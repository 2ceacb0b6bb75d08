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
#include "update/engine/UpdateSession.h"

#include <chrono>
#include <cstdio>
#include <memory>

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
    void DeviceConnected(const TPeltoInfoList& Devices);
    void DeviceDisconnected(const TPeltoInfoList& Devices);
    void StartPending();
    void UpdateEnded(const TSessionEnd& End);
    void CheckDone(TSessionDevice& Device);
    void RunDoneCommand(const TStationEvent& Event);
    // How long the loop may sleep: until a command's time, or a card's next try.
    int WaitMs() const;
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
    // Before the connection thread, which may still hold ends of its updates.
    TUpdateSession FSession;
    std::unique_ptr<TConnectThread> FConn;
    TDoneCommands FCommands;
    bool FLoopError = false;
};

} // namespace pelto::cli
