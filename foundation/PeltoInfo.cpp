#include "foundation/PeltoInfo.h"

#include "foundation/AppFolder.h"
#include "foundation/Dispatcher.h"
#include "foundation/FileUtils.h"

namespace pelto {
namespace {

constexpr std::string_view ActiveSyncFolderName = "0";

} // namespace

TPeltoInfo::TPeltoInfo() {
    for (int i = 0; i < DeviceUpdateCount; ++i)
        UpdProgress[i].State = usUpToDate;
}

bool TPeltoInfo::Equals(const TPeltoInfo* Obj) const {
    return Obj && DriveLetter == Obj->DriveLetter;
}

TConnectionType TPeltoInfo::ConType() const {
    return DriveLetter == "0" ? ctAS : ctUSB;
}

std::string TPeltoInfo::GetName() const {
    const std::string place =
        ConType() == ctAS ? std::string("ActiveSync") : DrivePath("", DriveLetter);
    return GetPeltoTypeName(SoftwareType) + " (" + place + ")";
}

std::string DriveFolderName(const std::string& DriveLetter) {
    std::string name;
    size_t start = 0;
    while (start < DriveLetter.size() && DriveLetter[start] == '/')
        ++start;
    for (size_t i = start; i < DriveLetter.size(); ++i) {
        const char c = DriveLetter[i];
        if (c == '/')
            name += '_';
        else if (c == '_')
            name += "%5F";
        else if (c == '%')
            name += "%25";
        else
            name += c;
    }
    if (name.empty() || name == "." || name == "..")
        name = "%" + name;
    // A mount point such as /0 must not share the folder of the device on ActiveSync.
    if (start > 0 && name == ActiveSyncFolderName)
        name = "%30";
    return name;
}

std::string TPeltoInfo::GetDownloadFolder(TUpdateType UpdateType) const {
    const std::string base = GetCacheFolder() + "/";
    std::string folder;
    switch (UpdateType) {
    case utVersion:
        folder = base + "Version/" + GetPeltoTypeName(SoftwareType);
        break;
    case utAirspace:
        folder = base + DriveFolderName(DriveLetter) + "/Airspace";
        break;
    case utFlarm:
        folder = base + DriveFolderName(DriveLetter) + "/Flarm";
        break;
    case utMaps:
        folder = base + "Maps";
        break;
    case utRepair:
        folder = base + DriveFolderName(DriveLetter) + "/Repair";
        break;
    case utAppVersion:
        folder = base + "AppVersion";
        break;
    default:
        folder = base;
        break;
    }
    ForceDirectories(folder);
    return folder;
}

void TPeltoInfo::DownloadProgress(TObject*, uint8_t PercentDone, double TimeLeft,
                                  double TransferRate, TUpdateType UpdateType) {
    if (UpdateType >= UpdateTypeCount)
        return;
    StoreAndNotify([&] {
        TUpdProgress& progress = UpdProgress[UpdateType];
        progress.State = usDownloading;
        progress.PercentDone = PercentDone;
        progress.TimeLeft = TimeLeft;
        progress.TransferRate = TransferRate;
    });
}

void TPeltoInfo::DownloadFinished(TObject*, TUpdateType UpdateType, bool Success) {
    if (UpdateType >= UpdateTypeCount)
        return;
    StoreAndNotify([&] { UpdProgress[UpdateType].State = Success ? usReady : usAvailable; });
}

void TPeltoInfo::UpdateProgress(TObject*, uint8_t PercentDone, TUpdateType UpdateType) {
    if (UpdateType >= UpdateTypeCount)
        return;
    StoreAndNotify([&] {
        UpdProgress[UpdateType].State = usUpdating;
        UpdProgress[UpdateType].PercentDone = PercentDone;
    });
}

void TPeltoInfo::UpdateFinished(TObject*, TUpdateType UpdateType, bool Success) {
    if (UpdateType >= UpdateTypeCount)
        return;
    StoreAndNotify([&] {
        UpdProgress[UpdateType].State = !Success                  ? usAvailable
                                        : UpdateType == utVersion ? usRebootNeeded
                                                                  : usUpToDate;
    });
}

void TPeltoInfo::DownloadVersionProgress(TObject* Sender, uint8_t PercentDone, double TimeLeft,
                                         double TransferRate) {
    DownloadProgress(Sender, PercentDone, TimeLeft, TransferRate, utVersion);
}

void TPeltoInfo::DownloadFlarmProgress(TObject* Sender, uint8_t PercentDone, double TimeLeft,
                                       double TransferRate) {
    DownloadProgress(Sender, PercentDone, TimeLeft, TransferRate, utFlarm);
}

void TPeltoInfo::DownloadMapsProgress(TObject* Sender, uint8_t PercentDone, double TimeLeft,
                                      double TransferRate) {
    DownloadProgress(Sender, PercentDone, TimeLeft, TransferRate, utMaps);
}

void TPeltoInfo::DownloadVersionFinished(TObject* Sender, bool Success) {
    DownloadFinished(Sender, utVersion, Success);
}

void TPeltoInfo::DownloadFlarmFinished(TObject* Sender, bool Success) {
    DownloadFinished(Sender, utFlarm, Success);
}

void TPeltoInfo::DownloadMapsFinished(TObject* Sender, bool Success) {
    DownloadFinished(Sender, utMaps, Success);
}

void TPeltoInfo::ChangedEvent() {
    if (!Changed)
        return;
    Synchronize([this] { Changed(this); });
}

void TPeltoInfo::StoreAndNotify(const std::function<void()>& Store) {
    Synchronize([&] {
        Store();
        if (Changed)
            Changed(this);
    });
}

void TPeltoInfo::AttachUpdate(TUpdateType UpdateType, std::shared_ptr<TPeltoUpdateInfo> Info) {
    if (UpdateType >= UpdateTypeCount || !Info)
        return;
    Update[UpdateType] = std::move(Info);
}

} // namespace pelto
