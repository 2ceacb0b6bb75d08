// The repair of a device whose software is missing or damaged: a procedure of TUpdateThread.
#include "update/UpdateThread.h"

#include "device/ActiveSyncVersionInfo.h"
#include "device/RapiFiles.h"
#include "device/VersionInfo.h"
#include "foundation/Dispatcher.h"
#include "foundation/FileUtils.h"
#include "placeholder/PlaceholderResources.h"
#include "update/DeviceContent.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pelto {
namespace {

constexpr const char* MarkerName = "PELTO.NAV";
constexpr const char* SettingsFolder = "Settings";
constexpr const char* SoftwareFolder = "2577";
constexpr const char* ExecutableName = "MSOARIX.EXE";
// Relative to the device's root, with the device's backslash; the drive branch passes it through
// DeviceFilePath, the ActiveSync branch uses it as it is.
constexpr const char* ExecutablePath = "2577\\MSOARIX.EXE";
// Larger than any published version, so the placeholder is always offered the software.
constexpr double RepairUpdateVersion = 2147483647.0;

void WriteStagingFile(const std::string& FileName, std::string_view Content) {
    std::ofstream file(FileName, std::ios::binary | std::ios::trunc);
    file.write(Content.data(), static_cast<std::streamsize>(Content.size()));
    // Closed before the test, because buffered bytes may fail to reach the disk only at this
    // point.
    file.close();
    if (!file)
        throw std::runtime_error("Cannot write " + FileName);
}

} // namespace

// Prepares the folders on a mounted drive and finds out what has to be copied. False means the
// software folder could not be made; both flags then keep the caller's values. A missing settings
// folder that cannot be created does not stop the repair.
bool TUpdateThread::RepairDrive(TPeltoType Kind, bool& NeedMarker, bool& NeedExecutable) {
    const std::string& drive = FDev->DriveLetter;
    // A pulled medium: nothing may be created in its place on the desktop's disk.
    if (!DriveRootExists(drive))
        throw std::runtime_error("The drive is gone");
    const std::string settings = DeviceFilePath(drive, SettingsFolder);
    if (!DirectoryExists(settings))
        ForceDirectories(settings);
    const std::string software = DeviceFilePath(drive, SoftwareFolder);
    if (!DirectoryExists(software) && !ForceDirectories(software))
        return false;

    const std::string executable = DeviceFilePath(drive, ExecutablePath);
    if (!FileExists(executable)) {
        NeedExecutable = true;
    } else {
        double version = 0;
        TPeltoType found = otUnknown;
        // Only the kind decides; the version is read because the call delivers both. An unreadable
        // executable is treated like one of the wrong kind.
        if (!ReadFileVersionInfo(executable, version, found) || found != Kind) {
            std::error_code error;
            // Asks for the placeholder only if the old file was really deleted; one that cannot be
            // removed stays and nothing is copied over it.
            NeedExecutable = fs::remove(executable, error) && !error;
        }
    }
    NeedMarker = !FileExistsNoCase(drive, MarkerName);
    return true;
}

// The same checks as RepairDrive, made through RAPI with paths relative to the device instead of a
// drive letter.
bool TUpdateThread::RepairActiveSync(TPeltoType Kind, bool& NeedMarker, bool& NeedExecutable) {
    if (!RapiPathExists(SettingsFolder, false))
        RapiForceDirectories(SettingsFolder, false);
    if (!RapiPathExists(SoftwareFolder, false) && !RapiForceDirectories(SoftwareFolder, false))
        return false;
    if (!RapiFileExists(ExecutablePath, false)) {
        NeedExecutable = true;
    } else {
        double version = 0;
        TPeltoType found = otUnknown;
        if (!ReadDeviceVersionInfo(version, found) || found != Kind)
            NeedExecutable = RapiDeleteFile(ExecutablePath, false);
    }
    NeedMarker = !RapiFileExists(MarkerName, false);
    return true;
}

// Puts an empty marker and a placeholder executable on the device as needed, then has it detected
// again so that the normal update can install the real software. False covers a device that needs
// nothing as well as a failed repair.
bool TUpdateThread::Repair() {
    try {
        const TPeltoType kind = FUpt->SoftwareType;
        // Without a placeholder of the chosen kind, the software on the device must not be
        // judged (and deleted) at all.
        const std::string_view placeholder = GetPlaceholderExecutable(kind);
        if (placeholder.empty())
            return false;

        // Both start false because the checks set NeedExecutable only when they find a reason.
        bool needMarker = false;
        bool needExecutable = false;
        const bool checked = FDev->ConType() == ctAS
                                 ? RepairActiveSync(kind, needMarker, needExecutable)
                                 : RepairDrive(kind, needMarker, needExecutable);
        if (!checked || (!needMarker && !needExecutable))
            return false;

        // The window reads the device and its record at any time.
        Synchronize([&] {
            // The record must agree with the placeholder: version 1.0 on the device against
            // 2147483647 on offer makes an update due.
            FDev->SoftwareType = kind;
            FDev->SoftwareVersion = 1.0;
            FUpt->UpdateType = utVersion;
            FUpt->UpdateVersion = RepairUpdateVersion;
        });

        bool result = true;
        const std::string staging = FDev->GetDownloadFolder(utVersion);
        if (needMarker) {
            const std::string marker = staging + "/" + MarkerName;
            WriteStagingFile(marker, {});
            // The copy stands left of && so that it runs in any case; with the operands swapped, a
            // failed marker would keep the executable below from being tried.
            result = UpdateCopyFileWithProgress(marker, MarkerName, {}, {}) && result;
        }
        if (needExecutable) {
            const std::string executable = staging + "/" + ExecutableName;
            WriteStagingFile(executable, placeholder);
            result = UpdateCopyFileWithProgress(executable, ExecutablePath, {}, {}) && result;
        }
        if (result) {
            // Announced only after every needed file has arrived. The pause that follows ends
            // early when the thread is told to stop.
            if (FParent)
                FParent->NewPeltoDevice();
            SleepUnlessTerminated(RepairSettleMs);
        }
        return result;
    } catch (...) {
        // Takes in the exceptions of the helpers as well, such as a vanished drive or a staging
        // file that cannot be written.
        return false;
    }
}

} // namespace pelto
