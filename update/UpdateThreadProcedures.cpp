// The five update procedures of TUpdateThread.
#include "update/UpdateThread.h"

#include "device/RapiFiles.h"
#include "foundation/Dispatcher.h"
#include "foundation/FileUtils.h"
#include "foundation/Log.h"
#include "update/DeviceContent.h"
#include "update/DeviceFileWriter.h"
#include "update/DeviceSpace.h"
#include "update/DownloadAddresses.h"
#include "update/DownloadFile.h"
#include "update/MapCatalogue.h"
#include "update/ServerFileName.h"
#include "update/http/HttpClient.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pelto {
namespace {

// The file name the installer gets on the device, whatever the source file is called.
constexpr const char* InstallerName = "UpdatePelto.exe";
constexpr const char* AppSetupName = "pusetup.exe";

// A download folder of the device, which must exist for anything to be stored.
std::string MadeFolder(const std::string& Folder) {
    // Throws instead of returning a flag, so callers can use the folder within an expression. No
    // procedure here catches it: the exception ends the whole update, not just one file.
    if (!ForceDirectories(Folder))
        throw std::runtime_error("Cannot make the download folder " + Folder);
    return Folder;
}

std::string Joined(const std::string& Folder, const std::string& Name) {
    return Folder + "/" + Name;
}

// Only a file itself: a link is left, and so is whatever it points to.
void DeleteLocalFile(const std::string& FileName) {
    // The error code keeps a failed removal from throwing; the file then simply stays, and callers
    // are not told.
    std::error_code error;
    if (IsPlainFile(FileName))
        fs::remove(FileName, error);
}

// Device paths are joined with a backslash, unlike the local ones from Joined.
std::string DevicePathJoin(std::string_view Folder, const std::string& Name) {
    return std::string(Folder) + "\\" + Name;
}

// The local file Source written to the device-relative Target of a drive, with Released
// bytes of older files deleted once it is in place.
TPlannedWrite PlannedWrite(const std::string& Drive, const std::string& Source,
                           std::string_view Target, int64_t Released) {
    // The sizes are, in order, the new file, the file already at the target, and the older files
    // that go afterwards.
    return {FileSizeOf(Source), PlainFileSize(DeviceFilePath(Drive, Target)), Released};
}

// Whether the writes fit the volume of the drive; checked before the device is touched.
// Only on a drive: the Remote API tells no free space, so a device on ActiveSync is not
// checked.
bool FitsOnDrive(const std::string& Drive, std::string_view Folder,
                 const std::vector<TPlannedWrite>& Writes) {
    const std::string folder = DeviceFilePath(Drive, Folder);
    // The folder may not be on the drive yet; the drive's root then stands in for it when the
    // space is measured.
    return WritesFit(DirectoryExists(folder) ? folder : DeviceFilePath(Drive, ""), Writes);
}

int64_t PlainFilesSize(const std::vector<std::string>& Files) {
    int64_t size = 0;
    for (const std::string& file : Files)
        size += PlainFileSize(file);
    return size;
}

} // namespace

// Copies the first update file, which must already be local, to the device under InstallerName.
// Nothing is downloaded here, and an empty list is a failure.
bool TUpdateThread::UpdateVersion() {
    if (FUpt->UpdateFiles.empty())
        return false;
    const std::string& source = FUpt->UpdateFiles.front();
    const std::string& drive = FDev->DriveLetter;
    // The installer goes to the root of the drive, hence the empty folder, and it releases no
    // older files.
    if (FDev->ConType() != ctAS &&
        !FitsOnDrive(drive, "", {PlannedWrite(drive, source, InstallerName, 0)}))
        return false;
    const bool ok = UpdateCopyFileWithProgress(
        source, InstallerName, Bound(&TUpdateThread::UpdateProgress), TerminatedQuery());
    // The recorded version changes only after a complete copy, so a failed or stopped one leaves
    // the old version showing.
    if (ok)
        Synchronize([&] { FDev->SoftwareVersion = FUpt->UpdateVersion; });
    return ok;
}

// Works in three passes: download every file, check that the whole set fits, then copy file by
// file. Nothing is written to the device until the first two have succeeded, so one failed
// download or refused name ends the update with the device's files untouched.
bool TUpdateThread::UpdateAirspace() {
    const std::vector<std::string>& files = FUpt->UpdateFiles;
    const size_t count = files.size();
    const std::string folder = MadeFolder(FDev->GetDownloadFolder(utAirspace));
    const std::string& drive = FDev->DriveLetter;

    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        if (Terminated()) {
            ok = false;
            break;
        }
        // A catalogue name that is not a plain file name would leave the folder.
        if (!IsSafeServerFileName(files[i])) {
            ok = false;
        } else {
            const std::string local = Joined(folder, files[i]);
            // The copy from an earlier run goes first, because the passes below take any file
            // found here as part of this update.
            DeleteLocalFile(local);
            // After the first failure nothing more is downloaded, but the loop goes on, so that
            // old local copies of the remaining files are still deleted.
            if (ok)
                ok = DownloadFile(*Http(), GetAirspaceUrl(files[i]), local, {}, {}, false);
        }
        // Counts the files before this one: with four files the loop reports 0, 25, 50 and 75,
        // never 100. An empty list never gets here, so count is not zero in the division.
        DownloadProgress(this, static_cast<uint8_t>(i * 100 / count), 0, 0);
    }

    // A failed or stopped download leaves the device's airspace folder as it was; listing it
    // makes it, so the medium must still be there.
    if (!ok || Terminated())
        return false;
    CheckMediumPresent();
    const std::vector<std::string> deviceFiles = GetDeviceAirspaceFiles(drive);
    const bool activeSync = FDev->ConType() == ctAS;
    if (!activeSync) {
        // One plan for the whole set, each entry with the older files of its own region as
        // released bytes. A drive too small for the set is refused before the first copy, not
        // halfway through.
        std::vector<TPlannedWrite> plan;
        for (const std::string& name : files) {
            const std::string source = Joined(folder, name);
            if (FileExists(source))
                plan.push_back(
                    PlannedWrite(drive, source, DevicePathJoin(AirspaceFolder, name),
                                 PlainFilesSize(GetOlderAirspaces({name}, deviceFiles))));
        }
        if (!FitsOnDrive(drive, AirspaceFolder, plan))
            return false;
    }

    // A region's older files go only once its new file is in place: a copy that fails
    // (a full card) leaves the region with the file it had.
    bool result = true;
    const std::string deviceFolder = GetDeviceAirspaceFolder(drive);
    // Stops at the first failed copy. Regions already copied keep their new files, and the rest
    // keep their old ones.
    for (size_t i = 0; i < count && result; ++i) {
        if (Terminated()) {
            result = false;
            break;
        }
        const std::string source = Joined(folder, files[i]);
        if (FileExists(source)) {
            if (activeSync) {
                result = UpdateCopyFileWithProgress(source, DevicePathJoin(deviceFolder, files[i]),
                                                    {}, {});
            } else {
                // Checked again for each file, since the card can be pulled out between two
                // copies.
                CheckMediumPresent();
                const std::string target =
                    DeviceFilePath(drive, DevicePathJoin(AirspaceFolder, files[i]));
                // The copy fills the temporary name that WriteDeviceFile hands to the callback,
                // not the target itself.
                result = WriteDeviceFile(target, [&](const std::string& Temporary) {
                    return CopyFilePlain(source, Temporary);
                });
            }
            // deviceFiles was listed before the first copy. Passing one name at a time limits the
            // deletion to the region just written.
            if (result)
                DeleteOlderAirspaces({files[i]}, deviceFiles);
        }
        UpdateProgress(this, static_cast<uint8_t>(i * 100 / count), 0, 0);
    }
    return result;
}

// Handles only the first update file. It is downloaded, checked for space and copied to the radar
// folder, and only then do the other .fln files go, so a failure at any earlier step leaves the
// old files on the device.
bool TUpdateThread::UpdateFlarm() {
    if (FUpt->UpdateFiles.empty() || !IsSafeServerFileName(FUpt->UpdateFiles.front()))
        return false;
    const std::string name = FUpt->UpdateFiles.front();
    const std::string local = Joined(MadeFolder(FDev->GetDownloadFolder(utFlarm)), name);
    TPeltoInfo* dev = FDev;
    // Resume is false: the file is fetched from its start each time. The listeners capture the
    // device pointer, not this thread object.
    const bool downloaded = DownloadFile(
        *Http(), GetFlarmFileUrl(name), local,
        [dev](TObject* Sender, uint8_t Percent, double TimeLeft, double Rate) {
            dev->DownloadFlarmProgress(Sender, Percent, TimeLeft, Rate);
        },
        [dev](TObject* Sender, bool Success) { dev->DownloadFlarmFinished(Sender, Success); },
        false);
    if (!downloaded)
        return false;

    const bool activeSync = FDev->ConType() == ctAS;
    // Listed before the copy, so these are the files the device had; one with the new file's name
    // may be among them.
    const std::vector<std::string> oldFiles =
        activeSync ? RapiListFiles(RadarFolder, "*.fln", false)
                   : ListFiles(DeviceFilePath(FDev->DriveLetter, RadarFolder), "*.fln");
    if (!activeSync) {
        // A file of the same name is left out, because PlannedWrite already counts it as the one
        // being replaced. Including it would count its bytes twice.
        std::vector<std::string> older;
        for (const std::string& file : oldFiles)
            if (!SameFileName(file, name))
                older.push_back(file);
        const TPlannedWrite write = PlannedWrite(
            FDev->DriveLetter, local, DevicePathJoin(RadarFolder, name), PlainFilesSize(older));
        if (!FitsOnDrive(FDev->DriveLetter, RadarFolder, {write}))
            return false;
    }
    const bool ok =
        UpdateCopyFileWithProgress(local, DevicePathJoin(RadarFolder, name),
                                   Bound(&TUpdateThread::UpdateProgress), TerminatedQuery());
    if (!ok)
        return false;
    // Runs only after a successful copy. A file that cannot be deleted does not turn the result
    // into a failure.
    for (const std::string& file : oldFiles) {
        if (SameFileName(file, name))
            continue;
        if (activeSync) {
            if (RapiFileExists(file, false))
                RapiDeleteFile(file, false);
        } else {
            DeleteLocalFile(file);
        }
    }
    return true;
}

// Removes maps that are not in the standard list, then downloads and copies the update files one
// at a time. A refused name, failed download or failed copy makes the result false but lets the
// next map be tried; a stop or a lack of space ends the loop.
bool TUpdateThread::UpdateMaps() {
    const bool activeSync = FDev->ConType() == ctAS;
    const std::string& drive = FDev->DriveLetter;
    // A function, not a stored list, because the folder changes with each copy and has to be
    // listed afresh.
    auto listMaps = [&] {
        return activeSync ? RapiListFiles(MapsFolder, "*.cit", false)
                          : ListFiles(DeviceFilePath(drive, MapsFolder), "*.cit");
    };

    // An exception in this step ends only the tidying; the downloads below still run.
    try {
        const std::vector<std::string> standard = GetLatestMaps();
        for (const std::string& file : listMaps()) {
            const bool isStandard =
                std::any_of(standard.begin(), standard.end(),
                            [&](const auto& s) { return SameFileName(s, file); });
            if (isStandard)
                continue;
            if (activeSync)
                RapiDeleteFile(file, false);
            else
                DeleteLocalFile(file);
        }
    } catch (...) {
    }

    bool result = true;
    const std::vector<std::string>& files = FUpt->UpdateFiles;
    for (size_t i = 0; i < files.size(); ++i) {
        if (Terminated()) {
            result = false;
            break;
        }
        const std::string& name = files[i];
        if (!IsSafeServerFileName(name)) {
            result = false;
            continue;
        }
        const std::string local = Joined(MadeFolder(FDev->GetDownloadFolder(utMaps)), name);
        // Set before the download starts, so that its progress is shown against the right map.
        Synchronize([&] { FDev->UpdProgress[utMaps].FileIndex = static_cast<int32_t>(i); });
        TPeltoInfo* dev = FDev;
        // Unlike the other updates this one resumes: the tail of a partly downloaded map is
        // compared and the rest fetched, and a complete one is not fetched again.
        const bool downloaded = DownloadFile(
            *Http(), GetMapUrl(name), local,
            [dev](TObject* Sender, uint8_t Percent, double TimeLeft, double Rate) {
                dev->DownloadMapsProgress(Sender, Percent, TimeLeft, Rate);
            },
            [dev](TObject* Sender, bool Success) { dev->DownloadMapsFinished(Sender, Success); },
            true);
        if (!downloaded) {
            result = false;
            continue;
        }
        const std::string target = DevicePathJoin(MapsFolder, name);
        if (!activeSync) {
            // A combined file that this map completes goes once it is in place.
            std::vector<std::string> after = listMaps();
            // The map is not on the device yet, so its name is added to the listing to learn which
            // combined file the copy would complete.
            after.push_back(name);
            const std::string combined = GetCombinedMapName(name, after);
            const int64_t released =
                combined.empty() ? 0 : PlainFileSize(DeviceFilePath(drive, combined));
            // Ends the loop instead of going on to the next map; maps copied before this one stay
            // on the device.
            if (!FitsOnDrive(drive, MapsFolder, {PlannedWrite(drive, local, target, released)})) {
                result = false;
                break;
            }
        }
        if (!UpdateCopyFileWithProgress(local, target, Bound(&TUpdateThread::UpdateProgress),
                                        TerminatedQuery())) {
            result = false;
            continue;
        }
        // Asked again with a fresh listing, now that the map is really there. An empty name means
        // there is no combined file to remove.
        const std::string combined = GetCombinedMapName(name, listMaps());
        if (combined.empty())
            continue;
        if (activeSync) {
            const std::string path = ActiveSyncPath(combined);
            if (RapiFileExists(path, false))
                RapiDeleteFile(path, false);
        } else {
            DeleteLocalFile(DeviceFilePath(drive, combined));
        }
    }
    return result;
}

// Only downloads the setup program; nothing is copied to the device. The server's file name goes
// into the address alone, and the local file is named AppSetupName each time.
bool TUpdateThread::UpdateApp() {
    if (FUpt->UpdateFiles.empty())
        return false;
    const std::string local =
        Joined(MadeFolder(FDev->GetDownloadFolder(utAppVersion)), AppSetupName);
    const std::string url = GetAppSetupUrl(FUpt->UpdateFiles.front());
    if (!DownloadFile(*Http(), url, local, {}, {}, false))
        return false;
    // The installer is run later: one asked for over https must not have come over a
    // redirect to plain http.
    if (url.starts_with("https://") && !Http()->ResponseURL().starts_with("https://")) {
        WriteLog("Setup download left https; discarded");
        std::error_code ec;
        fs::remove(local, ec);
        return false;
    }
    return true;
}

} // namespace pelto
