#pragma once

#include "foundation/Object.h"
#include "foundation/PeltoTypes.h"
#include "foundation/PeltoUpdateInfo.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelto {

// One connected device. Its fields are read by the user-interface thread at any time, so
// once a device is published every write to them happens on that thread: the handlers
// hand their stores over together with Changed and wait until both have run.
class TPeltoInfo : public TObject {
  public:
    TPeltoInfo();
    ~TPeltoInfo() override = default;

    TPeltoInfo(const TPeltoInfo&) = delete;
    TPeltoInfo& operator=(const TPeltoInfo&) = delete;

    // Same place, same device: kind and version play no part.
    virtual bool Equals(const TPeltoInfo* Obj) const;
    TConnectionType ConType() const;
    // "<kind name> (<place>)", the place being "ActiveSync" or the drive's root.
    std::string GetName() const;
    // Local folder for this device's downloads of that kind; created when missing.
    std::string GetDownloadFolder(TUpdateType UpdateType) const;

    void DownloadProgress(TObject* Sender, uint8_t PercentDone, double TimeLeft,
                          double TransferRate, TUpdateType UpdateType);
    void DownloadFinished(TObject* Sender, TUpdateType UpdateType, bool Success);
    void UpdateProgress(TObject* Sender, uint8_t PercentDone, TUpdateType UpdateType);
    void UpdateFinished(TObject* Sender, TUpdateType UpdateType, bool Success);

    void DownloadVersionProgress(TObject* Sender, uint8_t PercentDone, double TimeLeft,
                                 double TransferRate);
    void DownloadFlarmProgress(TObject* Sender, uint8_t PercentDone, double TimeLeft,
                               double TransferRate);
    void DownloadMapsProgress(TObject* Sender, uint8_t PercentDone, double TimeLeft,
                              double TransferRate);
    void DownloadVersionFinished(TObject* Sender, bool Success);
    void DownloadFlarmFinished(TObject* Sender, bool Success);
    void DownloadMapsFinished(TObject* Sender, bool Success);

    // Runs Changed on the user-interface thread and waits for it; nothing when unassigned.
    void ChangedEvent();
    // Runs Store and then Changed (when assigned) on the user-interface thread, waiting.
    void StoreAndNotify(const std::function<void()>& Store);

    // Attaches a record to the slot of its kind; the device then holds it.
    void AttachUpdate(TUpdateType UpdateType, std::shared_ptr<TPeltoUpdateInfo> Info);

    TPeltoType SoftwareType = otUnknown;
    double SoftwareVersion = 0;
    // "F"-like letter, a mount point without trailing '/', "0" for ActiveSync, "-" unset.
    std::string DriveLetter = "-";
    std::array<std::shared_ptr<TPeltoUpdateInfo>, UpdateTypeCount> Update{};
    std::array<TUpdProgress, UpdateTypeCount> UpdProgress{};
    // Per kind: its check could not decide (nothing to compare with, or an error), so its
    // state is no verdict.
    std::array<bool, UpdateTypeCount> Unchecked{};
    TNotifyEvent Changed;
};

// Devices are shared: the connection thread, the front end that shows one and each update
// thread that works on one hold it, and the last to let go frees it.
using TPeltoInfoList = std::vector<std::shared_ptr<TPeltoInfo>>;

// A name for a device's place that is safe as one folder name and unique per place:
// "/media/anna/PELTO" gives "media_anna_PELTO"; "0" stays "0", and the mount point "/0" is
// not given it.
std::string DriveFolderName(const std::string& DriveLetter);

} // namespace pelto
