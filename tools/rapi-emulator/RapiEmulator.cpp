// An emulator of the Remote API library (the C interface of device/platform/RapiApi.h) over
// a local folder that plays the device's \ResidentFlash\. Tests and the demo load it through
// PELTO_RAPI_LIBRARY exactly as the program loads a real library.
//
// Switches (environment; all but PELTO_RAPI_EMU_OMIT are read on every call):
//   PELTO_RAPI_EMU_ROOT               folder playing \ResidentFlash\; unset or missing means
//                                     no device: connection requests never come up
//   PELTO_RAPI_EMU_CONNECT_DELAY_MS   milliseconds before a connection comes up
//   PELTO_RAPI_EMU_REFUSE             "1": CeRapiInitEx refuses at once; "late": it accepts
//                                     and the connection completes with an error
//   PELTO_RAPI_EMU_OMIT               function names (comma or blank separated) that the
//                                     library does not offer; read when they are resolved
//   PELTO_RAPI_EMU_SHORT_WRITE_AFTER  N: writes to one open file fall short after N bytes
//   PELTO_RAPI_EMU_FAIL_READS         "1": every CeReadFile fails
//   PELTO_RAPI_EMU_HANG_READS         "1": every CeReadFile waits until it is cleared (for
//                                     a program: for ever), as a device that never answers
//
// Every file function needs a session that is up on the calling thread, as on the device.

#include "Emulated.h"

#include "DeviceFolder.h"
#include "EmulatorConfig.h"
#include "LocalSystem.h"
#include "Sessions.h"

#include "foundation/Utf8.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelto::rapiemu {
namespace {

struct TOpenFile {
    TLocalFile File = -1;
    bool CanRead = false;
    bool CanWrite = false;
    int64_t Written = 0;
};

std::mutex GFilesLock;
std::map<RAPI_HANDLE, TOpenFile> GFiles;
RAPI_HANDLE GNextHandle = 0x100;

std::string ToUtf8(const char16_t* Text) {
    if (!Text)
        return {};
    return Utf16ToUtf8(Text);
}

// The local place of a device path, for a caller with a session.
TDeviceLocation Locate(const char16_t* DevicePath) {
    if (!HasSession())
        return {};
    return MapDevicePath(ReadConfig().Root, ToUtf8(DevicePath));
}

bool IsDirectory(const std::string& Local) {
    return LocalKindOf(Local) == TLocalKind::Folder;
}

// Runs Action on an open file under the table's lock; false for an unknown handle.
template <typename TAction> bool WithFile(RAPI_HANDLE Handle, TAction Action) {
    if (!HasSession())
        return false;
    std::lock_guard<std::mutex> lock(GFilesLock);
    const auto it = GFiles.find(Handle);
    return it != GFiles.end() && Action(it->second);
}

} // namespace

// The exported functions, under the names and signatures of the interface.

int32_t CeRapiInitEx(RAPIINIT* Init) {
    return BeginConnection(Init);
}

int32_t CeRapiUninit() {
    return EndConnection();
}

RAPI_HANDLE CeCreateFile(const char16_t* FileName, uint32_t DesiredAccess, uint32_t /*ShareMode*/,
                         void* /*SecurityAttributes*/, uint32_t CreationDisposition,
                         uint32_t /*FlagsAndAttributes*/, RAPI_HANDLE /*TemplateFile*/) {
    const TDeviceLocation location = Locate(FileName);
    if (!location.Valid || location.DeviceRoot || location.Local.empty() ||
        IsDirectory(location.Local))
        return RAPI_INVALID_HANDLE;
    const bool read = (DesiredAccess & RAPI_GENERIC_READ) != 0;
    const bool write = (DesiredAccess & RAPI_GENERIC_WRITE) != 0;
    const TLocalFile file = OpenLocalFile(location.Local, read, write, CreationDisposition);
    if (file < 0)
        return RAPI_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(GFilesLock);
    const RAPI_HANDLE handle = GNextHandle++;
    GFiles[handle] = {file, read, write, 0};
    return handle;
}

int32_t CeWriteFile(RAPI_HANDLE File, const void* Buffer, uint32_t BytesToWrite,
                    uint32_t* BytesWritten, void* /*Overlapped*/) {
    if (BytesWritten)
        *BytesWritten = 0;
    const int64_t limit = ReadConfig().ShortWriteAfter;
    return WithFile(File, [&](TOpenFile& file) {
        if (!file.CanWrite || (!Buffer && BytesToWrite))
            return false;
        uint32_t count = BytesToWrite;
        if (limit >= 0)
            count = static_cast<uint32_t>(
                std::min<int64_t>(count, std::max<int64_t>(0, limit - file.Written)));
        const int64_t done = WriteLocalFile(file.File, Buffer, count);
        if (done < 0)
            return false;
        file.Written += done;
        if (BytesWritten)
            *BytesWritten = static_cast<uint32_t>(done);
        return true;
    });
}

int32_t CeReadFile(RAPI_HANDLE File, void* Buffer, uint32_t BytesToRead, uint32_t* BytesRead,
                   void* /*Overlapped*/) {
    if (BytesRead)
        *BytesRead = 0;
    // Outside every lock of the emulator: only this call hangs, as over a real connection.
    // Said on standard error, so that a test knows the program is caught in it.
    if (ReadConfig().HangReads)
        std::fputs("rapi-emulator: CeReadFile hangs\n", stderr);
    while (ReadConfig().HangReads)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool failReads = ReadConfig().FailReads;
    return WithFile(File, [&](TOpenFile& file) {
        if (failReads || !file.CanRead || (!Buffer && BytesToRead))
            return false;
        const int64_t done = ReadLocalFile(file.File, Buffer, BytesToRead);
        if (done < 0)
            return false;
        if (BytesRead)
            *BytesRead = static_cast<uint32_t>(done);
        return true;
    });
}

uint32_t CeSetFilePointer(RAPI_HANDLE File, int32_t DistanceToMove, int32_t* DistanceToMoveHigh,
                          uint32_t MoveMethod) {
    int64_t distance = DistanceToMove;
    if (DistanceToMoveHigh)
        distance = (static_cast<int64_t>(*DistanceToMoveHigh) << 32) |
                   static_cast<uint32_t>(DistanceToMove);
    int64_t position = -1;
    const bool ok = WithFile(File, [&](TOpenFile& file) {
        position = SeekLocalFile(file.File, distance, MoveMethod);
        return position >= 0;
    });
    if (!ok)
        return RAPI_INVALID_SET_FILE_POINTER;
    if (DistanceToMoveHigh)
        *DistanceToMoveHigh = static_cast<int32_t>(position >> 32);
    return static_cast<uint32_t>(position);
}

uint32_t CeGetFileSize(RAPI_HANDLE File, uint32_t* FileSizeHigh) {
    int64_t length = -1;
    const bool ok = WithFile(File, [&](TOpenFile& file) {
        length = LocalFileSize(file.File);
        return length >= 0;
    });
    if (!ok)
        return RAPI_INVALID_FILE_SIZE;
    const auto size = static_cast<uint64_t>(length);
    if (FileSizeHigh)
        *FileSizeHigh = static_cast<uint32_t>(size >> 32);
    return static_cast<uint32_t>(size);
}

int32_t CeCloseHandle(RAPI_HANDLE Object) {
    if (!HasSession())
        return 0;
    std::lock_guard<std::mutex> lock(GFilesLock);
    const auto it = GFiles.find(Object);
    if (it == GFiles.end())
        return 0;
    CloseLocalFile(it->second.File);
    GFiles.erase(it);
    return 1;
}

int32_t CeDeleteFile(const char16_t* FileName) {
    const TDeviceLocation location = Locate(FileName);
    if (!location.Valid || location.DeviceRoot || location.Local.empty() ||
        IsDirectory(location.Local))
        return 0;
    return DeleteLocalFile(location.Local);
}

uint32_t CeGetFileAttributes(const char16_t* FileName) {
    const TDeviceLocation location = Locate(FileName);
    if (location.Valid && location.DeviceRoot)
        return RAPI_FILE_ATTRIBUTE_DIRECTORY;
    const TLocalKind kind = location.Valid ? LocalKindOf(location.Local) : TLocalKind::None;
    if (kind == TLocalKind::None)
        return RAPI_INVALID_FILE_ATTRIBUTES;
    return kind == TLocalKind::Folder ? RAPI_FILE_ATTRIBUTE_DIRECTORY : RAPI_FILE_ATTRIBUTE_NORMAL;
}

int32_t CeCreateDirectory(const char16_t* PathName, void* /*SecurityAttributes*/) {
    const TDeviceLocation location = Locate(PathName);
    if (!location.Valid || location.DeviceRoot)
        return 0;
    return MakeLocalFolder(location.Local);
}

int32_t CeFindAllFiles(const char16_t* Path, uint32_t /*Flags*/, uint32_t* Count,
                       CE_FIND_DATA** Data) {
    if (!Count || !Data)
        return 0;
    *Count = 0;
    *Data = nullptr;
    std::string folder, mask;
    if (!HasSession() || !SplitMask(ToUtf8(Path), folder, mask))
        return 0;
    const TDeviceLocation location = MapDevicePath(ReadConfig().Root, folder);
    std::vector<TFolderEntry> entries;
    if (!location.Valid)
        return 0;
    if (location.DeviceRoot)
        entries.push_back({"ResidentFlash", true, 0});
    else if (!ListFolder(location.Local, entries))
        return 0;
    std::vector<CE_FIND_DATA> found;
    for (const TFolderEntry& entry : entries) {
        const std::u16string name = Utf8ToUtf16(entry.Name);
        if (!MatchesMask(entry.Name, mask) || name.size() >= RAPI_MAX_PATH)
            continue;
        CE_FIND_DATA data{};
        data.dwFileAttributes =
            entry.Directory ? RAPI_FILE_ATTRIBUTE_DIRECTORY : RAPI_FILE_ATTRIBUTE_NORMAL;
        data.nFileSizeHigh = static_cast<uint32_t>(entry.Size >> 32);
        data.nFileSizeLow = static_cast<uint32_t>(entry.Size);
        std::memcpy(data.cFileName, name.data(), name.size() * sizeof(char16_t));
        found.push_back(data);
    }
    // Released by CeRapiFreeBuffer; never empty, so that success always has a buffer.
    auto* buffer = static_cast<CE_FIND_DATA*>(
        std::calloc(found.empty() ? 1 : found.size(), sizeof(CE_FIND_DATA)));
    if (!buffer)
        return 0;
    if (!found.empty())
        std::memcpy(buffer, found.data(), found.size() * sizeof(CE_FIND_DATA));
    *Count = static_cast<uint32_t>(found.size());
    *Data = buffer;
    return 1;
}

int32_t CeRapiFreeBuffer(void* Buffer) {
    std::free(Buffer);
    return RAPI_S_OK;
}

int OpenFiles() {
    std::lock_guard<std::mutex> lock(GFilesLock);
    return static_cast<int>(GFiles.size());
}

} // namespace pelto::rapiemu
