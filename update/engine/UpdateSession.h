#pragma once

#include "foundation/PeltoInfo.h"
#include "foundation/PeltoTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace pelto {

class TConnectThread;
class TObject;

// One device a front end holds between its connect and disconnect events, with what the
// front end did to it while it stayed plugged in.
struct TSessionDevice {
    std::shared_ptr<TPeltoInfo> Dev;
    // The connection thread's completed passes when it was reported: its checks are over
    // once a pass after that one has ended.
    uint64_t ReportedInPass = 0;
    // Per kind: started by this front end; started and its end not yet handed over.
    std::array<bool, DeviceUpdateCount> Started{};
    std::array<bool, DeviceUpdateCount> Running{};
    // The kinds whose update ended well, in the order they ended, and what they wrote.
    std::vector<TUpdateType> Updated;
    int64_t Bytes = 0;
    bool Failed = false;
    // Found done once (CheckDone): nothing more is done to it until it is plugged in again.
    bool Done = false;
};

// The end of an update started through the session, as its owner hears of it.
struct TSessionEnd {
    TUpdateType Kind = utVersion;
    bool Success = false;
    // What the update wrote to the device (0 when it failed).
    int64_t Bytes = 0;
    // The device, or null when it was reported gone meanwhile.
    TSessionDevice* Device = nullptr;
};

// What holds for a device as a whole over the kinds it can have.
struct TSessionVerdict {
    bool Pending = false;
    bool CouldNotCheck = false;
};

// The devices a front end (the window, pelto-cli, the station) shows, in the order they
// were reported, and the one set of rules for what waits, what could not be checked and
// when a device is done. User-interface thread only: the connection thread's events and
// the ends of the updates arrive there.
class TUpdateSession {
  public:
    // Holds Dev when it is not held yet; the entry, or null for one already held. Entries
    // stay valid until the next Add or Remove.
    TSessionDevice* Add(const std::shared_ptr<TPeltoInfo>& Dev, uint64_t CompletedPasses);
    // Lets go of Dev; an update running on it still ends through its OnEnded, without it.
    void Remove(const TPeltoInfo* Dev);
    TSessionDevice* Find(const TObject* Dev);
    std::span<TSessionDevice> Devices() { return FDevices; }
    std::span<const TSessionDevice> Devices() const { return FDevices; }

    // Starts the update of Kind on Device (pelto::StartUpdate); false when it has no record
    // of that kind. Marks it started, and running until its end, which the session notes on
    // the device (if still held) before OnEnded hears of it.
    [[nodiscard]] bool Start(TConnectThread& Conn, TSessionDevice& Device, TUpdateType Kind,
                             std::function<void(const TSessionEnd& End)> OnEnded);
    // The updates started here whose end has not come, on devices held or gone.
    int Running() const { return FRunning; }

    // Whether the update of Kind waits to be installed: the device has it, and its record
    // offers it (offered, downloaded or being downloaded).
    static bool Pending(const TPeltoInfo& Dev, TUpdateType Kind);
    // Whether the check of Kind could not decide and nothing since gave it a state: the
    // device can have that kind, and its row says "could not check".
    static bool CouldNotCheck(const TPeltoInfo& Dev, TUpdateType Kind);
    // Whether an unattended front end would start it now.
    static bool Startable(const TPeltoInfo& Dev, TUpdateType Kind);
    static TSessionVerdict Verdict(const TPeltoInfo& Dev);
    // Whether nothing more comes of Device: its checks are over, and no kind of it runs,
    // transfers or waits to be started unattended. Latches Device.Done, and answers true
    // only the first time.
    static bool CheckDone(TSessionDevice& Device, uint64_t CompletedPasses);

  private:
    void Ended(const TPeltoInfo* Dev, TUpdateType Kind, bool Success,
               const std::function<void(const TSessionEnd&)>& OnEnded);

    std::vector<TSessionDevice> FDevices;
    int FRunning = 0;
};

// What the update of Kind wrote to Dev: the local files it copied there, each as the
// update's kind keeps them (the installer by its path, the others by their name in the
// device's download folder).
int64_t BytesWritten(const TPeltoInfo& Dev, TUpdateType Kind);

} // namespace pelto
