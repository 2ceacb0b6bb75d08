// The repair of a device whose software is missing or damaged: a procedure of TUpdateThread.
#include "update/engine/UpdateThread.h"

#include "device/DeviceNames.h"
#include "device/DeviceStorage.h"
#include "foundation/ApplicationException.h"
#include "foundation/Dispatcher.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Utf8Path.h"
#include "placeholder/PlaceholderResources.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace pelto {
namespace {

// Larger than any published version, so the placeholder is always offered the software.
constexpr double RepairUpdateVersion = 2147483647.0;

void WriteStagingFile(const std::string& FileName, std::string_view Content) {
    std::ofstream file(PathFromUtf8(FileName), std::ios::binary | std::ios::trunc);
    file.write(Content.data(), static_cast<std::streamsize>(Content.size()));
    file.close();
    if (!file)
        throw std::runtime_error("Cannot write " + FileName);
}

} // namespace

bool TUpdateThread::CheckForRepair(TPeltoType Kind, bool& NeedMarker, bool& NeedExecutable) {
    TDeviceStorage& storage = Storage();
    // A drive whose medium was pulled gets no folders: the software folder then fails.
    (void)storage.MakeFolder(SettingsFolder);
    if (!storage.MakeFolder(SoftwareFolder))
        return false;
    if (!storage.Exists(ExecutablePath)) {
        NeedExecutable = true;
    } else {
        double version = 0;
        TPeltoType found = otUnknown;
        if (!storage.ReadExecutableVersion(version, found) || found != Kind)
            NeedExecutable = storage.Delete(storage.PathOf(ExecutablePath));
    }
    NeedMarker = !storage.Exists(MarkerName);
    return true;
}

TStatus TUpdateThread::Repair() {
    try {
        const TPeltoType kind = FUpt->SoftwareType;
        // Without a placeholder of the chosen kind, the software on the device must not be
        // judged (and deleted) at all.
        const std::string_view placeholder = GetPlaceholderExecutable(kind);
        if (placeholder.empty())
            return Fail(EFailure::BadData, "No placeholder of that kind");

        bool needMarker = false;
        bool needExecutable = false;
        if (!CheckForRepair(kind, needMarker, needExecutable))
            return Fail(EFailure::DeviceWrite,
                        Format("The software folder of %s cannot be made", FDev->GetName()));
        if (!needMarker && !needExecutable)
            return Fail(EFailure::NotFound, "Nothing needs repair");

        // The window reads the device and its record at any time.
        Synchronize([&] {
            FDev->SoftwareType = kind;
            FDev->SoftwareVersion = 1.0;
            FUpt->UpdateType = utVersion;
            FUpt->UpdateVersion = RepairUpdateVersion;
        });

        // Both are tried: the first failure is the repair's.
        TStatus result;
        const std::string staging = FDev->GetDownloadFolder(utVersion);
        if (needMarker) {
            const std::string marker = staging + "/" + std::string(MarkerName);
            WriteStagingFile(marker, {});
            result = UpdateCopyFileWithProgress(marker, std::string(MarkerName), {}, {});
        }
        if (needExecutable) {
            const std::string executable = staging + "/" + std::string(ExecutableName);
            WriteStagingFile(executable, placeholder);
            TStatus copied =
                UpdateCopyFileWithProgress(executable, std::string(ExecutablePath), {}, {});
            if (result)
                result = std::move(copied);
        }
        if (result) {
            if (FParent)
                FParent->NewPeltoDevice();
            SleepUnlessTerminated(std::chrono::milliseconds(RepairSettleMs));
        }
        return result;
    } catch (...) {
        const std::string reason = Format("Repair of %s failed: %s", FDev->GetName(),
                                          ExceptionMessage(std::current_exception()));
        WriteLog(reason);
        return Fail(EFailure::LocalFile, reason);
    }
}

} // namespace pelto
