/*
 * Gets kind and version out of the device's executable in two ways. One parses the version
 * resource through remote reads; the other pulls the whole file into the application data folder
 * and hands it to the local reader. Both reset their outputs first and turn exceptions thrown
 * while reading into a logged false.
 */
#include "device/activesync/ActiveSyncVersionInfo.h"

#include "device/DeviceNames.h"
#include "device/PeVersionResource.h"
#include "device/VersionInfo.h"
#include "device/activesync/RapiFile.h"
#include "device/activesync/RapiFileSource.h"
#include "device/activesync/RapiFiles.h"
#include "foundation/AppFolder.h"
#include "foundation/ApplicationException.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Utf8Path.h"
#include "foundation/platform/File.h"

#include <filesystem>
#include <vector>

namespace pelto {
namespace {

constexpr uint32_t CopyBlockSize = 65536;

bool OpenDeviceExecutable(TRapiFile& File) {
    return File.Open(ActiveSyncPath(ExecutablePath), RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ,
                     RAPI_OPEN_EXISTING);
}

// The whole device executable into a new local file; false on any failed read or write.
bool CopyDeviceExecutable(const std::string& LocalCopy) {
    TRapiFile remote;
    if (!OpenDeviceExecutable(remote))
        return false;
    // Never written through something that appeared at that name since it was deleted.
    platform::TFile local;
    if (!local.Open(LocalCopy, platform::TFileAccess::CreateNew))
        return false;
    std::vector<uint8_t> buffer(CopyBlockSize);
    for (;;) {
        uint32_t read = 0;
        if (!remote.Read(buffer.data(), CopyBlockSize, read))
            return false;
        // A successful read of zero bytes is the end of the file: 100000 bytes come as 65536, then
        // 34464 when reads fill the buffer, then 0.
        if (read == 0)
            break;
        if (local.Write(reinterpret_cast<const char*>(buffer.data()), read) != read)
            return false;
    }
    return true;
}

} // namespace

bool ReadDeviceVersionInfo(double& Version, TPeltoType& Kind) {
    Version = 0;
    Kind = otUnknown;
    std::string reason;
    try {
        std::vector<uint8_t> block;
        {
            TRapiFile file;
            // A file that cannot be opened returns without a log line; only a refused or failed
            // parse reaches the one below.
            if (!OpenDeviceExecutable(file))
                return false;
            TRapiFileSource source(file);
            // ParseVersionBlock runs only on a block that was read, and can leave Version or Kind
            // set even when it gives false.
            if (ReadPeVersionBlock(source, TPeMachineCheck::DeviceOnly, block, &reason) &&
                ParseVersionBlock(block, Version, Kind, &reason))
                return true;
        }
    } catch (...) {
        reason = ExceptionMessage(std::current_exception());
    }
    WriteLog(Format("Version information of the device's executable refused: %s", reason));
    return false;
}

bool ReadDeviceVersionInfoByCopy(double& Version, TPeltoType& Kind) {
    Version = 0;
    Kind = otUnknown;
    std::error_code error;
    const std::string folder = GetAppDataFolder();
    const std::string localCopy = folder + "/" + std::string(ExecutableName);
    try {
        if (!ForceDirectories(folder))
            return false;
        // CopyDeviceExecutable opens with CreateNew, which needs the name to be free, so a
        // leftover copy goes first. With an error code passed, remove reports a failure there
        // instead of throwing.
        std::filesystem::remove(PathFromUtf8(localCopy), error);
        bool result = false;
        if (CopyDeviceExecutable(localCopy))
            result = ReadFileVersionInfo(localCopy, Version, Kind);
        // Runs even when the copy failed, since one broken off half-way leaves a partial file.
        std::filesystem::remove(PathFromUtf8(localCopy), error);
        return result;
    } catch (...) {
        WriteLog(Format("Version information of the device's executable not read: %s",
                        ExceptionMessage(std::current_exception())));
        std::filesystem::remove(PathFromUtf8(localCopy), error);
        return false;
    }
}

} // namespace pelto
