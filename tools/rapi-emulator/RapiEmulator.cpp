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

#include "DeviceFolder.h"
#include "EmulatorConfig.h"
#include "Sessions.h"

#include "device/platform/RapiApi.h"
#include "foundation/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace pelto::rapiemu {
namespace {

struct TOpenFile {
    int Fd = -1;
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
    struct stat info {};
    return ::stat(Local.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int OpenFlags(uint32_t Access, uint32_t Disposition) {
    const bool read = Access & RAPI_GENERIC_READ;
    const bool write = Access & RAPI_GENERIC_WRITE;
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (Disposition) {
    case RAPI_CREATE_NEW:
        return flags | O_CREAT | O_EXCL;
    case RAPI_CREATE_ALWAYS:
        return flags | O_CREAT | O_TRUNC;
    case RAPI_OPEN_EXISTING:
        return flags;
    case RAPI_OPEN_ALWAYS:
        return flags | O_CREAT;
    case RAPI_TRUNCATE_EXISTING:
        return flags | O_TRUNC;
    default:
        return -1;
    }
}

// Runs Action on an open file under the table's lock; false for an unknown handle.
template <typename TAction> bool WithFile(RAPI_HANDLE Handle, TAction Action) {
    if (!HasSession())
        return false;
    std::lock_guard<std::mutex> lock(GFilesLock);
    const auto it = GFiles.find(Handle);
    return it != GFiles.end() && Action(it->second);
}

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
    const int flags = OpenFlags(DesiredAccess, CreationDisposition);
    if (!location.Valid || location.DeviceRoot || location.Local.empty() || flags < 0 ||
        IsDirectory(location.Local))
        return RAPI_INVALID_HANDLE;
    const int fd = ::open(location.Local.c_str(), flags, 0644);
    if (fd < 0)
        return RAPI_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(GFilesLock);
    const RAPI_HANDLE handle = GNextHandle++;
    GFiles[handle] = {fd, (DesiredAccess & RAPI_GENERIC_READ) != 0,
                      (DesiredAccess & RAPI_GENERIC_WRITE) != 0, 0};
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
        const ssize_t done = count ? ::write(file.Fd, Buffer, count) : 0;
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
        ::usleep(20000);
    const bool failReads = ReadConfig().FailReads;
    return WithFile(File, [&](TOpenFile& file) {
        if (failReads || !file.CanRead || (!Buffer && BytesToRead))
            return false;
        const ssize_t done = BytesToRead ? ::read(file.Fd, Buffer, BytesToRead) : 0;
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
    const int whence = MoveMethod == RAPI_FILE_BEGIN     ? SEEK_SET
                       : MoveMethod == RAPI_FILE_CURRENT ? SEEK_CUR
                       : MoveMethod == RAPI_FILE_END     ? SEEK_END
                                                         : -1;
    off_t position = -1;
    const bool ok = whence >= 0 && WithFile(File, [&](TOpenFile& file) {
                        position = ::lseek(file.Fd, distance, whence);
                        return position >= 0;
                    });
    if (!ok)
        return RAPI_INVALID_SET_FILE_POINTER;
    if (DistanceToMoveHigh)
        *DistanceToMoveHigh = static_cast<int32_t>(position >> 32);
    return static_cast<uint32_t>(position);
}

uint32_t CeGetFileSize(RAPI_HANDLE File, uint32_t* FileSizeHigh) {
    struct stat info {};
    const bool ok = WithFile(File, [&](TOpenFile& file) { return ::fstat(file.Fd, &info) == 0; });
    if (!ok)
        return RAPI_INVALID_FILE_SIZE;
    const auto size = static_cast<uint64_t>(info.st_size);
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
    ::close(it->second.Fd);
    GFiles.erase(it);
    return 1;
}

int32_t CeDeleteFile(const char16_t* FileName) {
    const TDeviceLocation location = Locate(FileName);
    if (!location.Valid || location.DeviceRoot || location.Local.empty() ||
        IsDirectory(location.Local))
        return 0;
    return ::unlink(location.Local.c_str()) == 0;
}

uint32_t CeGetFileAttributes(const char16_t* FileName) {
    const TDeviceLocation location = Locate(FileName);
    if (location.Valid && location.DeviceRoot)
        return RAPI_FILE_ATTRIBUTE_DIRECTORY;
    struct stat info {};
    if (!location.Valid || ::stat(location.Local.c_str(), &info) != 0)
        return RAPI_INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(info.st_mode) ? RAPI_FILE_ATTRIBUTE_DIRECTORY : RAPI_FILE_ATTRIBUTE_NORMAL;
}

int32_t CeCreateDirectory(const char16_t* PathName, void* /*SecurityAttributes*/) {
    const TDeviceLocation location = Locate(PathName);
    if (!location.Valid || location.DeviceRoot)
        return 0;
    return ::mkdir(location.Local.c_str(), 0755) == 0;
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

} // namespace
} // namespace pelto::rapiemu

// Each function is exported through a resolver, so that PELTO_RAPI_EMU_OMIT can make the
// lookup of its name find nothing, as with a library that lacks it.
#define PELTO_RAPI_EXPORT(Name)                                                                    \
    static_assert(std::is_same_v<decltype(&pelto::rapiemu::Name), pelto::T##Name>);                \
    extern "C" {                                                                                   \
    static decltype(&pelto::rapiemu::Name) Resolve##Name() {                                       \
        return pelto::rapiemu::IsOmitted(#Name) ? nullptr : &pelto::rapiemu::Name;                 \
    }                                                                                              \
    __attribute__((visibility("default"), ifunc("Resolve" #Name))) decltype(pelto::rapiemu::Name)  \
        Name; /* NOLINT(bugprone-macro-parentheses): a declared name, not an expression */         \
    }

PELTO_RAPI_EXPORT(CeRapiInitEx)
PELTO_RAPI_EXPORT(CeRapiUninit)
PELTO_RAPI_EXPORT(CeCreateFile)
PELTO_RAPI_EXPORT(CeWriteFile)
PELTO_RAPI_EXPORT(CeReadFile)
PELTO_RAPI_EXPORT(CeSetFilePointer)
PELTO_RAPI_EXPORT(CeGetFileSize)
PELTO_RAPI_EXPORT(CeCloseHandle)
PELTO_RAPI_EXPORT(CeDeleteFile)
PELTO_RAPI_EXPORT(CeGetFileAttributes)
PELTO_RAPI_EXPORT(CeCreateDirectory)
PELTO_RAPI_EXPORT(CeFindAllFiles)
PELTO_RAPI_EXPORT(CeRapiFreeBuffer)

// Test hooks, beyond the interface.
extern "C" {
// Connection requests the calling thread holds.
__attribute__((visibility("default"))) int PeltoRapiEmuSessionDepth() {
    return pelto::rapiemu::SessionDepth();
}
// A device plugged in: requests that wait for one come up.
__attribute__((visibility("default"))) int PeltoRapiEmuDeviceArrived() {
    return pelto::rapiemu::DeviceArrived();
}
// Delayed connection completions that have come, over all threads.
__attribute__((visibility("default"))) int PeltoRapiEmuLateCompletions() {
    return pelto::rapiemu::LateCompletions();
}
// Device files open, over all threads.
__attribute__((visibility("default"))) int PeltoRapiEmuOpenFiles() {
    std::lock_guard<std::mutex> lock(pelto::rapiemu::GFilesLock);
    return static_cast<int>(pelto::rapiemu::GFiles.size());
}
}
