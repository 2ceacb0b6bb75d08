#include "device/activesync/RapiFiles.h"

#include "device/activesync/Rapi.h"
#include "device/activesync/RapiFile.h"
#include "foundation/ApplicationException.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <memory>

namespace pelto {
namespace {

constexpr std::string_view DeviceRoot = "\\ResidentFlash\\";

std::string WithTrailingBackslash(std::string Path) {
    if (Path.empty() || Path.back() != '\\')
        Path += '\\';
    return Path;
}

bool DevicePathExists(const std::string& DevicePath) {
    const auto getFileAttributes = RapiFunctions().CeGetFileAttributes;
    if (!getFileAttributes)
        return false;
    return getFileAttributes(Utf8ToUtf16(DevicePath).c_str()) != RAPI_INVALID_FILE_ATTRIBUTES;
}

// The name of a listing entry, never reading past the entry's name field.
std::string EntryName(const CE_FIND_DATA& Entry) {
    const char16_t* name = Entry.cFileName;
    const auto length = std::find(name, name + RAPI_MAX_PATH, u'\0') - name;
    return Utf16ToUtf8(std::u16string_view(name, static_cast<size_t>(length)));
}

} // namespace

std::string ActiveSyncPath(std::string_view Path) {
    std::string path(Path);
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.starts_with(DeviceRoot))
        return path;
    if (path.starts_with('\\'))
        path.erase(0, 1);
    return std::string(DeviceRoot) + path;
}

bool IsActiveSyncPath(std::string_view Path) {
    return Path.starts_with(DeviceRoot);
}

bool RapiFileExists(std::string_view Path, bool Connect) {
    const std::string path = ActiveSyncPath(Path);
    TRapiConnectScope session(Connect);
    if (!session.Ok())
        return false;
    TRapiFile file;
    return file.Open(path, RAPI_GENERIC_READ, RAPI_FILE_SHARE_DELETE, RAPI_OPEN_EXISTING);
}

bool RapiPathExists(std::string_view Path, bool Connect) {
    const std::string path = ActiveSyncPath(Path);
    TRapiConnectScope session(Connect);
    return session.Ok() && DevicePathExists(path);
}

bool RapiDeleteFile(std::string_view Path, bool Connect) {
    const std::string path = ActiveSyncPath(Path);
    TRapiConnectScope session(Connect);
    const auto deleteFile = RapiFunctions().CeDeleteFile;
    if (!session.Ok() || !deleteFile)
        return false;
    return deleteFile(Utf8ToUtf16(path).c_str()) != 0;
}

bool RapiForceDirectories(std::string_view Path, bool Connect) {
    const std::string path = WithTrailingBackslash(ActiveSyncPath(Path));
    TRapiConnectScope session(Connect);
    const auto createDirectory = RapiFunctions().CeCreateDirectory;
    if (!session.Ok() || !createDirectory)
        return false;
    bool result = true;
    for (size_t slash = path.find('\\'); slash != std::string::npos;
         slash = path.find('\\', slash + 1)) {
        const std::string prefix = path.substr(0, slash + 1);
        if (!DevicePathExists(prefix))
            result = createDirectory(Utf8ToUtf16(prefix).c_str(), nullptr) != 0 && result;
    }
    return result;
}

std::vector<std::string> RapiListFiles(std::string_view Folder, std::string_view Mask,
                                       bool Connect) {
    std::vector<std::string> list;
    const std::string folder = WithTrailingBackslash(ActiveSyncPath(Folder));
    TRapiConnectScope session(Connect);
    const auto findAllFiles = RapiFunctions().CeFindAllFiles;
    const auto freeBuffer = RapiFunctions().CeRapiFreeBuffer;
    if (!session.Ok() || !findAllFiles || !freeBuffer)
        return list;
    uint32_t count = 0;
    CE_FIND_DATA* entries = nullptr;
    const std::u16string pattern = Utf8ToUtf16(folder + std::string(Mask));
    if (!findAllFiles(pattern.c_str(), RAPI_FAF_NAME, &count, &entries))
        return list;
    const auto release = [freeBuffer](CE_FIND_DATA* Entries) { freeBuffer(Entries); };
    const std::unique_ptr<CE_FIND_DATA, decltype(release)> owned(entries, release);
    try {
        for (uint32_t i = 0; entries && i < count; ++i)
            list.push_back(folder + EntryName(entries[i]));
    } catch (...) {
        WriteLog(Format("Listing %s on the device failed: %s", folder,
                        ExceptionMessage(std::current_exception())));
        list.clear();
    }
    return list;
}

} // namespace pelto
