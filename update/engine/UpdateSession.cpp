/*
 * Keeps, per device, which updates were started, run or have ended, and decides when a device has
 * nothing left to wait for. Start passes the work to StartUpdate and counts it in FRunning; the
 * end comes back through Ended, which settles flags, bytes and failure. Pending, CouldNotCheck and
 * Startable read the device's records and states, and Verdict and CheckDone combine such answers
 * over the kinds of update. A device may be removed while an update of it still runs.
 */
#include "update/engine/UpdateSession.h"

#include "foundation/FileUtils.h"
#include "update/download/ServerFileName.h"
#include "update/engine/UpdateRules.h"

#include <algorithm>

namespace pelto {

TSessionDevice* TUpdateSession::Add(const std::shared_ptr<TPeltoInfo>& Dev,
                                    uint64_t CompletedPasses) {
    if (!Dev || Find(Dev.get()))
        return nullptr;
    TSessionDevice& device = FDevices.emplace_back();
    device.Dev = Dev;
    // Added when 3 passes are complete, the device cannot be done before the count reaches 4.
    device.ReportedInPass = CompletedPasses;
    return &device;
}

// FRunning is left alone: an update still running takes its own count off in Ended.
void TUpdateSession::Remove(const TPeltoInfo* Dev) {
    std::erase_if(FDevices,
                  [Dev](const TSessionDevice& device) { return device.Dev.get() == Dev; });
}

TSessionDevice* TUpdateSession::Find(const TObject* Dev) {
    const auto it =
        std::find_if(FDevices.begin(), FDevices.end(),
                     [Dev](const TSessionDevice& device) { return device.Dev.get() == Dev; });
    return it == FDevices.end() ? nullptr : &*it;
}

bool TUpdateSession::Start(TConnectThread& Conn, TSessionDevice& Device, TUpdateType Kind,
                           std::function<void(const TSessionEnd& End)> OnEnded) {
    if (Kind >= DeviceUpdateCount)
        return false;
    // Stays set whatever the outcome, so a kind that is back in usAvailable after a failure does
    // not keep CheckDone waiting.
    Device.Started[Kind] = true;
    const TPeltoInfo* dev = Device.Dev.get();
    // The session outlives the connection thread, whose stop drops the ends still to come.
    const bool started =
        StartUpdate(Conn, Device.Dev, Kind, [this, dev, Kind, OnEnded](TObject*, bool Success) {
            Ended(dev, Kind, Success, OnEnded);
        });
    // The end must arrive after this point: run inside StartUpdate, it would clear Running first
    // and have it set again here.
    Device.Running[Kind] = started;
    FRunning += started ? 1 : 0;
    return started;
}

void TUpdateSession::Ended(const TPeltoInfo* Dev, TUpdateType Kind, bool Success,
                           const std::function<void(const TSessionEnd&)>& OnEnded) {
    // Taken off even when the device is gone, and before OnEnded, which thus sees the count
    // without this update.
    --FRunning;
    TSessionEnd end;
    end.Kind = Kind;
    end.Success = Success;
    // A device reported gone meanwhile is no longer held: its object may be freed by now.
    end.Device = Find(Dev);
    if (TSessionDevice* device = end.Device) {
        device->Running[Kind] = false;
        if (Success) {
            end.Bytes = BytesWritten(*device->Dev, Kind);
            device->Updated.push_back(Kind);
            device->Bytes += end.Bytes;
        } else {
            device->Failed = true;
        }
    }
    if (OnEnded)
        OnEnded(end);
}

bool TUpdateSession::Pending(const TPeltoInfo& Dev, TUpdateType Kind) {
    return Kind < DeviceUpdateCount && Dev.Update[Kind] && HasUpdate(Dev.SoftwareType, Kind) &&
           IsPending(Dev.UpdProgress[Kind].State);
}

bool TUpdateSession::CouldNotCheck(const TPeltoInfo& Dev, TUpdateType Kind) {
    return HasUpdate(Dev.SoftwareType, Kind) && RowUnchecked(Dev, Kind);
}

bool TUpdateSession::Startable(const TPeltoInfo& Dev, TUpdateType Kind) {
    return Kind < DeviceUpdateCount && Dev.Update[Kind] && HasUpdate(Dev.SoftwareType, Kind) &&
           CanStartUnattended(Kind, Dev.UpdProgress[Kind].State);
}

TSessionVerdict TUpdateSession::Verdict(const TPeltoInfo& Dev) {
    TSessionVerdict verdict;
    for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
        const auto type = static_cast<TUpdateType>(kind);
        verdict.Pending = verdict.Pending || Pending(Dev, type);
        verdict.CouldNotCheck = verdict.CouldNotCheck || CouldNotCheck(Dev, type);
    }
    return verdict;
}

bool TUpdateSession::CheckDone(TSessionDevice& Device, uint64_t CompletedPasses) {
    if (Device.Done || CompletedPasses <= Device.ReportedInPass)
        return false;
    const TPeltoInfo& dev = *Device.Dev;
    for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
        const auto type = static_cast<TUpdateType>(kind);
        // Three things keep a device open: an update of this session that runs, one that could
        // start but was not tried, and a transfer under way whoever began it. Software still in
        // usAvailable does not, as it is startable from usReady on.
        if (Device.Running[kind] || (!Device.Started[kind] && Startable(dev, type)) ||
            IsTransferring(dev.UpdProgress[kind].State))
            return false;
    }
    Device.Done = true;
    return true;
}

int64_t BytesWritten(const TPeltoInfo& Dev, TUpdateType Kind) {
    if (Kind >= UpdateTypeCount || !Dev.Update[Kind])
        return 0;
    std::vector<std::string> files = Dev.Update[Kind]->UpdateFiles;
    // The software and the FlarmNet update write their first file only.
    if ((Kind == utVersion || Kind == utFlarm) && files.size() > 1)
        files.resize(1);
    int64_t bytes = 0;
    for (const std::string& file : files) {
        // Software files are named by their path as it stands, the others by a name inside the
        // download folder. A negative size counts as 0, so sizes of 100, -1 and 50 add up to 150.
        const std::string local = Kind == utVersion ? file
                                  : IsSafeServerFileName(file)
                                      ? Dev.GetDownloadFolder(Kind) + "/" + file
                                      : std::string();
        bytes += std::max<int64_t>(FileSizeOf(local), 0);
    }
    return bytes;
}

} // namespace pelto
