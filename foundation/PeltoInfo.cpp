#include "foundation/PeltoInfo.h"

#include "foundation/AppFolder.h"
#include "foundation/Dispatcher.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Md5.h"
#include "foundation/PrintableText.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <sstream>
#include <string_view>

namespace pelto {

// The repair and app-version slots lie past DeviceUpdateCount and keep usNone.
TPeltoInfo::TPeltoInfo() {
    for (int i = 0; i < DeviceUpdateCount; ++i)
        UpdProgress[i].State = usUpToDate;
}

// Null never matches, while two devices whose drive is still unset ("-") compare equal.
bool TPeltoInfo::Equals(const TPeltoInfo* Obj) const {
    return Obj && DriveLetter == Obj->DriveLetter;
}

// Anything but an exact "0" counts as USB, the unset "-" included; ctUnknown is never returned.
TConnectionType TPeltoInfo::ConType() const {
    return DriveLetter == "0" ? ctAS : ctUSB;
}

std::string TPeltoInfo::GetName() const {
    const std::string place =
        ConType() == ctAS ? std::string("ActiveSync") : DrivePath("", DriveLetter);
    return GetPeltoTypeName(SoftwareType) + " (" + place + ")";
}

namespace {

constexpr std::string_view ActiveSyncFolderName = "0";

// Longer names are cut and told apart by a digest of the whole place: a name must fit the
// 255 bytes a file system allows, and a folder named in PELTO_DRIVES may be longer.
constexpr size_t FolderNameMax = 200;
constexpr size_t FolderNameCut = 160;

// A place's separators: '/', and on Windows the backslash of "C:\Pelto" too. On Linux a
// backslash belongs to a card's label ("P7\" stays "P7\").
bool IsPlaceSeparator(std::string_view C) {
#if defined(_WIN32)
    return C == "/" || C == "\\";
#else
    return C == "/";
#endif
}

// What Windows refuses in a name (a drive's or a stream's colon, wildcards, quotes, pipes);
// Linux takes them all, and its folders keep the names they always had.
bool RefusedInName([[maybe_unused]] std::string_view C) {
#if defined(_WIN32)
    return C.size() == 1 && std::string_view(":*?\"<>|").find(C[0]) != std::string_view::npos;
#else
    return false;
#endif
}

std::string Escaped(std::string_view Bytes) {
    std::string out;
    for (const char c : Bytes)
        out += Format("%%%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string DriveFolderName(const std::string& DriveLetter) {
    std::string name;
    size_t start = 0;
    const std::string_view place(DriveLetter);
    while (start < place.size() && IsPlaceSeparator(place.substr(start, 1)))
        ++start;
    for (size_t i = start; i < place.size();) {
        char32_t code = 0;
        const size_t length = std::max<size_t>(DecodeUtf8At(place, i, code), 1);
        const std::string_view c = place.substr(i, length);
        i += length;
        if (IsPlaceSeparator(c))
            name += '_';
        else if (c == "_" || c == "%" || RefusedInName(c) || PrintableText(c) != c)
            // A label's line break or stray byte stays out of the name, as of every line.
            name += Escaped(c);
        else
            name += c;
    }
    if (name.empty() || name == "." || name == "..")
        name = "%" + name;
    // A mount point such as /0 must not share the folder of the device on ActiveSync.
    if (start > 0 && name == ActiveSyncFolderName)
        name = "%30";
    if (name.size() > FolderNameMax) {
        size_t cut = FolderNameCut;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        // "%%" is in no other name: a '%' of the place is always written "%25".
        std::istringstream whole(DriveLetter);
        name = name.substr(0, cut) + "%%" + HashStreamMD5(whole);
    }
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
    // Made when it can be; whoever stores a file there finds out when it cannot.
    (void)ForceDirectories(folder);
    return folder;
}

void TPeltoInfo::DownloadProgress(TObject*, uint8_t PercentDone, double TimeLeft,
                                  double TransferRate, TUpdateType UpdateType) {
    if (UpdateType >= UpdateTypeCount)
        return;
    // Capturing locals by reference relies on StoreAndNotify waiting until the store has run.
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

// Success leaves a new version at usRebootNeeded and other kinds at usUpToDate; failure puts the
// update back to usAvailable.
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

// Store runs even when no handler is assigned. Changed is tested after it, on the same thread, so
// a handler always sees the finished store.
void TPeltoInfo::StoreAndNotify(const std::function<void()>& Store) {
    Synchronize([&] {
        Store();
        if (Changed)
            Changed(this);
    });
}

// Writes the slot directly, without Synchronize or Changed, so a published device needs this call
// on the user-interface thread. A null Info is ignored and cannot clear a slot.
void TPeltoInfo::AttachUpdate(TUpdateType UpdateType, std::shared_ptr<TPeltoUpdateInfo> Info) {
    if (UpdateType >= UpdateTypeCount || !Info)
        return;
    Update[UpdateType] = std::move(Info);
}

} // namespace pelto
