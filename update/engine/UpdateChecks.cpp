#include "update/engine/UpdateChecks.h"

#include "device/DeviceContent.h"
#include "foundation/ApplicationException.h"
#include "foundation/Dispatcher.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/platform/LocalTime.h"
#include "update/catalogues/MapCatalogue.h"
#include "update/download/DownloadAddresses.h"
#include "update/download/IsFileComplete.h"
#include "update/download/ServerAccess.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <memory>
#include <string_view>

namespace pelto {
namespace {

// Maps need a software of at least this version and a card of at least 4 GiB.
constexpr double MapsMinimumVersion = 5;
constexpr int64_t MapsMinimumSpace = 4294967296;

// Days from 1899-12-30 to 1970-01-01.
constexpr double UnixEpochAsDateTime = 25569;

void LogFound(TUpdateType UpdateType, const TPeltoInfo& Dev) {
    WriteLog(lcConThrd,
             Format("Update %s found for %s", UpdateTypeLogName(UpdateType), Dev.GetName()));
}

// A check that an error ended leaves a trace of what failed and why.
bool CheckFailed(TUpdateType UpdateType, const TPeltoInfo& Dev, std::exception_ptr Error) {
    WriteLog(lcConThrd,
             Format("Update check of %s failed for %s: %s", UpdateTypeLogName(UpdateType),
                    Dev.GetName(), ExceptionMessage(Error)));
    return false;
}

// Attaches a record made by this check and hands it to the pass's list.
void Publish(std::shared_ptr<TPeltoUpdateInfo> Info, TUpdateList& Updates, TPeltoInfo& Dev) {
    const TUpdateType kind = Info->UpdateType;
    Updates.push_back(Info);
    // The maps check runs on devices the window already shows, so the device is changed
    // on the user-interface thread.
    Synchronize([&] {
        Dev.AttachUpdate(kind, std::move(Info));
        Dev.UpdProgress[kind].State = usAvailable;
    });
    LogFound(kind, Dev);
}

std::shared_ptr<TPeltoUpdateInfo> NewRecord(TUpdateType UpdateType, double UpdateVersion) {
    auto info = std::make_shared<TPeltoUpdateInfo>();
    info->SoftwareType = otUnknown;
    info->UpdateType = UpdateType;
    info->UpdateVersion = UpdateVersion;
    return info;
}

// Whether a map file of the device satisfies a catalogue entry.
bool MapSatisfied(const std::string& Entry, const std::string& DeviceFile, const TPeltoInfo& Dev,
                  THttpClient& Http, const TServerAccess& Access) {
    if (Dev.ConType() != ctUSB)
        return true; // listed, so it exists
    int64_t validSize = 0;
    const bool complete = IsFileComplete(Http, Access.Connection, GetMapUrl(Access.Servers, Entry),
                                         DeviceFile, validSize, 1);
    if (complete)
        WriteLog(lcConThrd, Format("Map %s is complete", Entry));
    else
        WriteLog(lcConThrd, Format("Map %s is incomplete, resume position %d", Entry, validSize));
    return complete;
}

bool Listed(const std::vector<std::string>& Files, std::string_view Name) {
    return std::any_of(Files.begin(), Files.end(),
                       [&](const std::string& File) { return SameFileName(File, Name); });
}

// The catalogue's entries that the device lacks, and those it holds beside an older file of
// their region that an update cut short (a card pulled, its power gone) did not yet delete:
// the update deletes those only once the new file is in place. A device file that is itself
// in the catalogue is never taken for an older one.
std::vector<std::string> PendingAirspaces(const std::vector<std::string>& Catalogue,
                                          const std::vector<std::string>& DeviceFiles) {
    std::vector<std::string> older;
    for (const std::string& file : DeviceFiles)
        if (!Listed(Catalogue, file))
            older.push_back(file);
    std::vector<std::string> pending;
    for (const std::string& entry : Catalogue)
        if (!Listed(DeviceFiles, entry) || !GetOlderAirspaces({entry}, older).empty())
            pending.push_back(entry);
    return pending;
}

// Whether the device holds the latest FlarmNet file and, beside it, an older counting file
// that the update would have deleted after its copy.
bool OlderFlarmLeft(const std::string& LatestFlarm, const std::vector<std::string>& DeviceFiles) {
    const int64_t latest = FlarmFileNumber(LatestFlarm);
    bool holdsLatest = false;
    bool older = false;
    for (const std::string& file : DeviceFiles) {
        const std::string_view name = FileNamePart(file);
        holdsLatest = holdsLatest || SameFileName(name, LatestFlarm);
        older = older || (IsCountingFlarmFile(name) && FlarmFileNumber(name) < latest);
    }
    return latest > 0 && holdsLatest && older;
}

// A combined map in the device's root that the maps listed already complete: an update cut
// short after copying the map that completes it did not yet delete it. The completing map is
// copied again, and the update deletes the combined file afterwards as it always does. Each
// combined file is named once, by its first map of the catalogue.
std::vector<std::string> MapsLeavingACombinedFile(const std::vector<std::string>& Catalogue,
                                                  const std::vector<std::string>& DeviceMaps,
                                                  const TPeltoInfo& Dev) {
    std::vector<std::string> maps;
    std::vector<std::string> combinedSeen;
    for (const std::string& entry : Catalogue) {
        if (!Listed(DeviceMaps, entry))
            continue;
        const std::string combined = GetCombinedMapName(entry, DeviceMaps);
        if (combined.empty() || Listed(combinedSeen, combined))
            continue;
        try {
            if (!DeviceFileExists(Dev.DriveLetter, combined))
                continue;
        } catch (const std::exception&) {
            continue; // a link (logged): the update would not delete it either
        }
        combinedSeen.push_back(combined);
        maps.push_back(entry);
    }
    return maps;
}

} // namespace

double NowAsDateTime() {
    const std::time_t now = std::time(nullptr);
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(sinceEpoch).count() +
                           static_cast<double>(platform::LocalOffsetSeconds(now));
    return UnixEpochAsDateTime + seconds / 86400;
}

std::shared_ptr<TPeltoUpdateInfo> FindVersionUpdate(TPeltoType Kind, const TUpdateList& Updates) {
    for (const auto& info : Updates)
        if (info && info->UpdateType == utVersion && info->SoftwareType == Kind)
            return info;
    return nullptr;
}

bool CheckVersionUpdate(TPeltoVersions Versions, TUpdateList& Updates, TPeltoInfo& Dev) {
    try {
        const double latest = Dev.SoftwareType < Versions.size() ? Versions[Dev.SoftwareType] : 0;
        if (latest > Dev.SoftwareVersion) {
            std::shared_ptr<TPeltoUpdateInfo> info = FindVersionUpdate(Dev.SoftwareType, Updates);
            if (!info) {
                info = std::make_shared<TPeltoUpdateInfo>();
                info->SoftwareType = Dev.SoftwareType;
                info->UpdateType = utVersion;
                info->UpdateVersion = latest;
                Updates.push_back(info);
                LogFound(utVersion, Dev);
            }
            // A check made again runs on a device the window already shows.
            Synchronize([&] {
                Dev.AttachUpdate(utVersion, info);
                Dev.UpdProgress[utVersion].State = usAvailable;
            });
        } else {
            // Made again after one without a version, the check also sets a verdict back.
            Synchronize(
                [&] { Dev.UpdProgress[utVersion].State = latest == 0 ? usNone : usUpToDate; });
        }
        return latest > 0;
    } catch (...) {
        return CheckFailed(utVersion, Dev, std::current_exception());
    }
}

bool CheckAirspaceUpdate(const std::vector<std::string>& Catalogue, TUpdateList& Updates,
                         TPeltoInfo& Dev) {
    try {
        const std::vector<std::string> pending =
            PendingAirspaces(Catalogue, GetDeviceAirspaceFiles(Dev.DriveLetter));
        if (!pending.empty()) {
            auto info = NewRecord(utAirspace, NowAsDateTime());
            info->UpdateFiles = pending;
            Publish(std::move(info), Updates, Dev);
        }
        // The vendor always publishes airspaces: an empty catalogue is one that could not be had.
        return !Catalogue.empty();
    } catch (...) {
        return CheckFailed(utAirspace, Dev, std::current_exception());
    }
}

bool CheckFlarmUpdate(const std::string& LatestFlarm, TUpdateList& Updates, TPeltoInfo& Dev) {
    try {
        const std::vector<std::string> deviceFiles = GetDeviceFlarmFiles(Dev.DriveLetter);
        const std::string deviceNewest = NewestFlarmFile(deviceFiles);
        if (FlarmFileNumber(deviceNewest) < FlarmFileNumber(LatestFlarm) ||
            OlderFlarmLeft(LatestFlarm, deviceFiles)) {
            auto info = NewRecord(utFlarm, NowAsDateTime());
            info->UpdateFiles.push_back(LatestFlarm);
            Publish(std::move(info), Updates, Dev);
        }
        return !LatestFlarm.empty();
    } catch (...) {
        return CheckFailed(utFlarm, Dev, std::current_exception());
    }
}

bool CheckMapsUpdate(const std::vector<std::string>& Catalogue, TUpdateList& Updates,
                     TPeltoInfo& Dev, THttpClient& Http, const TServerAccess& Access) {
    try {
        if (Dev.SoftwareVersion < MapsMinimumVersion) {
            WriteLog(lcConThrd,
                     Format("Map update skipped: software version is %.2f", Dev.SoftwareVersion));
            return true;
        }
        const int64_t space = GetDeviceTotalSpace(Dev.DriveLetter);
        if (space < MapsMinimumSpace) {
            WriteLog(lcConThrd, Format("Map update skipped: total device space is %d", space));
            return true;
        }
        WriteLog(lcConThrd, "Checking maps for update");
        const std::vector<std::string> deviceMaps = GetDeviceMapFiles(Dev.DriveLetter);
        WriteLog(lcConThrd, Format("Number of latest maps: %d", Catalogue.size()));

        const std::vector<std::string> completing =
            MapsLeavingACombinedFile(Catalogue, deviceMaps, Dev);
        std::shared_ptr<TPeltoUpdateInfo> info;
        for (const std::string& entry : Catalogue) {
            bool satisfied = false;
            for (const std::string& file : deviceMaps) {
                if (!SameFileName(entry, file))
                    continue;
                WriteLog(lcConThrd, Format("Found %s", file));
                if (MapSatisfied(entry, file, Dev, Http, Access)) {
                    satisfied = true;
                    break;
                }
            }
            if (satisfied && !Listed(completing, entry))
                continue;
            if (!info)
                info = NewRecord(utMaps, 0);
            info->UpdateFiles.push_back(entry);
        }
        if (info)
            Publish(std::move(info), Updates, Dev);
        return true;
    } catch (...) {
        // A completeness test that failed ends the whole check without a record.
        return CheckFailed(utMaps, Dev, std::current_exception());
    }
}

} // namespace pelto
