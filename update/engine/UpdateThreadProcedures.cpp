// The five update procedures of TUpdateThread.
#include "update/engine/UpdateThread.h"

#include "device/DeviceContent.h"
#include "device/DeviceNames.h"
#include "device/DeviceStorage.h"
#include "foundation/ApplicationException.h"
#include "foundation/Dispatcher.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Utf8Path.h"
#include "net/http/HttpClient.h"
#include "update/catalogues/MapCatalogue.h"
#include "update/download/DownloadAddresses.h"
#include "update/download/DownloadFile.h"
#include "update/download/RangeProof.h"
#include "update/download/ServerFileName.h"
#include "update/download/SharedDownloads.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pelto {
namespace {

// A map online that is less than the device's by this factor needs a proof.
constexpr int64_t MapShrinkFactor = 2;

// A download folder of the device, which must exist for anything to be stored.
std::string MadeFolder(const std::string& Folder) {
    if (!ForceDirectories(Folder))
        throw std::runtime_error("Cannot make the download folder " + Folder);
    return Folder;
}

std::string Joined(const std::string& Folder, const std::string& Name) {
    return Folder + "/" + Name;
}

// A download whose progress and end go to the device's handlers of its kind; shared with
// the other update threads that need the same file.
TStatus DownloadForDevice(THttpClient& Http, const TConnectionSettings& Connection, TPeltoInfo* Dev,
                          const std::string& Url, const std::string& Local,
                          void (TPeltoInfo::*Progress)(TObject*, uint8_t, double, double),
                          void (TPeltoInfo::*Finished)(TObject*, bool), bool Resume,
                          const std::function<bool()>& Terminated) {
    return TSharedDownloads::Download(
        Http, Connection, Url, Local,
        [Dev, Progress](TObject* Sender, uint8_t Percent, double TimeLeft, double Rate) {
            (Dev->*Progress)(Sender, Percent, TimeLeft, Rate);
        },
        [Dev, Finished](TObject* Sender, bool Success) { (Dev->*Finished)(Sender, Success); },
        Resume, Terminated);
}

// Whether what is left of an update is still worth trying after this failure: another file
// may well be on the server, but not on a card that is full, gone or told to stop.
bool EndsTheUpdate(const TStatus& Outcome) {
    switch (Outcome.Code()) {
    case EFailure::Cancelled:
    case EFailure::DeviceFull:
    case EFailure::DeviceGone:
        return true;
    default:
        return false;
    }
}

TFailure Stopped() {
    return Fail(EFailure::Cancelled, "Stopped");
}

TFailure UnsafeName(const std::string& Name) {
    return Fail(EFailure::BadData, Format("%s is no plain file name; not fetched", Name));
}

// Only a file itself: a link is left, and so is whatever it points to.
void DeleteLocalFile(const std::string& FileName) {
    std::error_code error;
    if (IsPlainFile(FileName))
        fs::remove(PathFromUtf8(FileName), error);
}

} // namespace

TStatus TUpdateThread::UpdateVersion() {
    if (FUpt->UpdateFiles.empty())
        return Fail(EFailure::LocalFile, "The installer has not been downloaded");
    const std::string& source = FUpt->UpdateFiles.front();
    const auto plan = [&] {
        return std::vector<TDeviceWrite>{{source, std::string(InstallerName), {}}};
    };
    if (TStatus fits = Storage().Fits("", plan); !fits)
        return fits;
    TStatus copied =
        UpdateCopyFileWithProgress(source, std::string(InstallerName),
                                   Bound(&TUpdateThread::UpdateProgress), TerminatedQuery());
    if (copied)
        Synchronize([&] { FDev->SoftwareVersion = FUpt->UpdateVersion; });
    return copied;
}

TStatus TUpdateThread::UpdateAirspace() {
    const std::vector<std::string>& files = FUpt->UpdateFiles;
    const size_t count = files.size();
    const std::string folder = MadeFolder(FDev->GetDownloadFolder(utAirspace));
    const std::string& drive = FDev->DriveLetter;

    TStatus fetched;
    for (size_t i = 0; i < count; ++i) {
        if (Terminated()) {
            if (fetched)
                fetched = Stopped();
            break;
        }
        // A catalogue name that is not a plain file name would leave the folder.
        if (!IsSafeServerFileName(files[i])) {
            if (fetched)
                fetched = UnsafeName(files[i]);
        } else {
            const std::string local = Joined(folder, files[i]);
            DeleteLocalFile(local);
            if (fetched)
                fetched = TSharedDownloads::Download(
                    *Http(), FAccess.Connection, GetAirspaceUrl(FAccess.Servers, files[i]), local,
                    {}, {}, false, [this] { return Terminated(); });
        }
        DownloadProgress(this, static_cast<uint8_t>(i * 100 / count), 0, 0);
    }

    // A failed or stopped download leaves the device's airspace folder as it was; listing it
    // makes it, so the medium must still be there.
    if (!fetched)
        return fetched;
    if (Terminated())
        return Stopped();
    if (TStatus present = MediumPresent(); !present)
        return present;
    const std::vector<std::string> deviceFiles = GetDeviceAirspaceFiles(drive);
    const auto plan = [&] {
        std::vector<TDeviceWrite> writes;
        for (const std::string& name : files) {
            const std::string source = Joined(folder, name);
            if (FileExists(source))
                writes.push_back({source, DeviceRelativePath(AirspaceFolder, name),
                                  GetOlderAirspaces({name}, deviceFiles)});
        }
        return writes;
    };
    if (TStatus fits = Storage().Fits(AirspaceFolder, plan); !fits)
        return fits;

    // A region's older files go only once its new file is in place: a copy that fails
    // (a full card) leaves the region with the file it had.
    TStatus result;
    for (size_t i = 0; i < count && result; ++i) {
        if (Terminated()) {
            result = Stopped();
            break;
        }
        const std::string source = Joined(folder, files[i]);
        if (FileExists(source)) {
            result = MediumPresent();
            if (result)
                result =
                    Storage().CopyFromPlain(source, DeviceRelativePath(AirspaceFolder, files[i]));
            if (result)
                for (const std::string& older : GetOlderAirspaces({files[i]}, deviceFiles))
                    Storage().Delete(older);
        }
        UpdateProgress(this, static_cast<uint8_t>(i * 100 / count), 0, 0);
    }
    return result;
}

TStatus TUpdateThread::UpdateFlarm() {
    if (FUpt->UpdateFiles.empty())
        return Fail(EFailure::BadData, "No FlarmNet file named");
    if (!IsSafeServerFileName(FUpt->UpdateFiles.front()))
        return UnsafeName(FUpt->UpdateFiles.front());
    const std::string name = FUpt->UpdateFiles.front();
    const std::string local = Joined(MadeFolder(FDev->GetDownloadFolder(utFlarm)), name);
    if (TStatus fetched = DownloadForDevice(
            *Http(), FAccess.Connection, FDev.get(), GetFlarmFileUrl(FAccess.Servers, name), local,
            &TPeltoInfo::DownloadFlarmProgress, &TPeltoInfo::DownloadFlarmFinished, false,
            [this] { return Terminated(); });
        !fetched)
        return fetched;

    const std::vector<std::string> oldFiles = Storage().List(RadarFolder, "*.fln");
    const std::string target = DeviceRelativePath(RadarFolder, name);
    const auto plan = [&] {
        std::vector<std::string> older;
        for (const std::string& file : oldFiles)
            if (!SameFileName(file, name))
                older.push_back(file);
        return std::vector<TDeviceWrite>{{local, target, older}};
    };
    if (TStatus fits = Storage().Fits(RadarFolder, plan); !fits)
        return fits;
    if (TStatus copied = UpdateCopyFileWithProgress(
            local, target, Bound(&TUpdateThread::UpdateProgress), TerminatedQuery());
        !copied)
        return copied;
    for (const std::string& file : oldFiles)
        if (!SameFileName(file, name))
            Storage().Delete(file);
    return {};
}

TStatus TUpdateThread::UpdateMaps() {
    TDeviceStorage& storage = Storage();
    auto listMaps = [&] { return storage.List(MapsFolder, "*.cit"); };

    try {
        const std::vector<std::string> standard = GetLatestMaps();
        for (const std::string& file : listMaps()) {
            const bool isStandard =
                std::any_of(standard.begin(), standard.end(),
                            [&](const auto& s) { return SameFileName(s, file); });
            if (!isStandard)
                storage.Delete(file);
        }
    } catch (...) {
        // The clean-up is a courtesy: the maps are installed all the same.
        WriteLog(Format("Clean-up of the maps of %s failed: %s", FDev->GetName(),
                        ExceptionMessage(std::current_exception())));
    }

    // The first failure is the update's; a map that the server lacks still lets the others
    // through, a full or pulled card ends it.
    TStatus result;
    const auto failed = [&result](TStatus Outcome) {
        if (result)
            result = std::move(Outcome);
    };
    const std::vector<std::string>& files = FUpt->UpdateFiles;
    for (size_t i = 0; i < files.size(); ++i) {
        if (Terminated()) {
            failed(Stopped());
            break;
        }
        const std::string& name = files[i];
        if (!IsSafeServerFileName(name)) {
            failed(UnsafeName(name));
            continue;
        }
        const std::string local = Joined(MadeFolder(FDev->GetDownloadFolder(utMaps)), name);
        Synchronize([&] { FDev->UpdProgress[utMaps].FileIndex = static_cast<int32_t>(i); });
        if (TStatus fetched = DownloadForDevice(
                *Http(), FAccess.Connection, FDev.get(), GetMapUrl(FAccess.Servers, name), local,
                &TPeltoInfo::DownloadMapsProgress, &TPeltoInfo::DownloadMapsFinished, true,
                [this] { return Terminated(); });
            !fetched) {
            failed(fetched);
            if (EndsTheUpdate(fetched))
                break;
            continue;
        }
        const std::string target = DeviceRelativePath(MapsFolder, name);
        if (TStatus proved = ReplacementProved(name, local, target); !proved) {
            failed(proved);
            continue;
        }
        // A combined file that this map completes goes once it is in place.
        const auto plan = [&] {
            std::vector<std::string> after = listMaps();
            after.push_back(name);
            const std::string combined = GetCombinedMapName(name, after);
            std::vector<std::string> released;
            if (!combined.empty())
                released.push_back(storage.PathOf(combined));
            return std::vector<TDeviceWrite>{{local, target, released}};
        };
        if (TStatus fits = storage.Fits(MapsFolder, plan); !fits) {
            failed(fits);
            break;
        }
        if (TStatus copied = UpdateCopyFileWithProgress(
                local, target, Bound(&TUpdateThread::UpdateProgress), TerminatedQuery());
            !copied) {
            failed(copied);
            if (EndsTheUpdate(copied))
                break;
            continue;
        }
        const std::string combined = GetCombinedMapName(name, listMaps());
        if (!combined.empty())
            storage.Delete(storage.PathOf(combined));
    }
    return result;
}

// A map far smaller than the one it would replace (a portal's page, a cut answer that a
// server passed off as the whole) is taken only when the server shows that it is the map.
TStatus TUpdateThread::ReplacementProved(const std::string& Name, const std::string& Local,
                                         const std::string& Target) {
    if (FDev->ConType() == ctAS)
        return {}; // the size on the device cannot be read
    const int64_t onDevice = FileSizeOf(Storage().PathOf(Target));
    const int64_t fetched = FileSizeOf(Local);
    if (onDevice <= 0 || fetched >= onDevice / MapShrinkFactor ||
        RangeConfirmsLength(*Http(), FAccess.Connection, GetMapUrl(FAccess.Servers, Name), fetched))
        return {};
    const std::string reason =
        Format("Map %s not replaced: the download (%d bytes) is much smaller than the map on "
               "the device (%d bytes) and the server does not show that it is the whole map",
               Name, fetched, onDevice);
    WriteLog(reason);
    return Fail(EFailure::BadData, reason);
}

} // namespace pelto
