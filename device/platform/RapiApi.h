#pragma once

// The C interface of the Remote API library as this program calls it. The library is
// bound by name at run time; its emulator (tools/rapi-emulator) implements the same
// declarations. Strings are zero-terminated UTF-16, as on the device.

#include <cstddef>
#include <cstdint>

namespace pelto {

// Pointer-sized file handle; RAPI_INVALID_HANDLE on failure.
using RAPI_HANDLE = intptr_t;
inline constexpr RAPI_HANDLE RAPI_INVALID_HANDLE = -1;

// The library creates heRapiInit and signals it once the connection is up; hrRapiInit is
// then 0 on success. The event stays the library's. On Windows the record is the system's
// own, an event handle between the size and the result (so its size follows the pointer's);
// on Linux the event is an eventfd that becomes readable.
#if defined(_WIN32)
using RAPI_EVENT = void*;
inline const RAPI_EVENT RAPI_NO_EVENT = nullptr;
#else
using RAPI_EVENT = int32_t;
inline constexpr RAPI_EVENT RAPI_NO_EVENT = -1;
#endif

struct RAPIINIT {
    uint32_t cbSize;
    RAPI_EVENT heRapiInit;
    int32_t hrRapiInit;
};
#if defined(_WIN32)
static_assert(sizeof(RAPIINIT) == (sizeof(void*) == 8 ? 24 : 12));
#else
static_assert(sizeof(RAPIINIT) == 12);
#endif

// What an event loop waits on for a record's event.
inline intptr_t RapiEventNative(RAPI_EVENT Event) {
#if defined(_WIN32)
    return Event ? reinterpret_cast<intptr_t>(Event) : -1;
#else
    return Event;
#endif
}

struct RAPI_FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

inline constexpr int RAPI_MAX_PATH = 260;

struct CE_FIND_DATA {
    uint32_t dwFileAttributes;
    RAPI_FILETIME ftCreationTime;
    RAPI_FILETIME ftLastAccessTime;
    RAPI_FILETIME ftLastWriteTime;
    uint32_t nFileSizeHigh;
    uint32_t nFileSizeLow;
    uint32_t dwOID;
    char16_t cFileName[RAPI_MAX_PATH];
};
static_assert(sizeof(CE_FIND_DATA) == 560);
static_assert(offsetof(CE_FIND_DATA, cFileName) == 40);

inline constexpr int32_t RAPI_S_OK = 0;
inline constexpr int32_t RAPI_E_FAIL = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t RAPI_E_INVALIDARG = static_cast<int32_t>(0x80070057u);

inline constexpr uint32_t RAPI_GENERIC_READ = 0x80000000u;
inline constexpr uint32_t RAPI_GENERIC_WRITE = 0x40000000u;
inline constexpr uint32_t RAPI_FILE_SHARE_READ = 1;
inline constexpr uint32_t RAPI_FILE_SHARE_DELETE = 4;
inline constexpr uint32_t RAPI_CREATE_NEW = 1;
inline constexpr uint32_t RAPI_CREATE_ALWAYS = 2;
inline constexpr uint32_t RAPI_OPEN_EXISTING = 3;
inline constexpr uint32_t RAPI_OPEN_ALWAYS = 4;
inline constexpr uint32_t RAPI_TRUNCATE_EXISTING = 5;
inline constexpr uint32_t RAPI_FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t RAPI_FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr uint32_t RAPI_INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr uint32_t RAPI_FILE_BEGIN = 0;
inline constexpr uint32_t RAPI_FILE_CURRENT = 1;
inline constexpr uint32_t RAPI_FILE_END = 2;
inline constexpr uint32_t RAPI_INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr uint32_t RAPI_INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr uint32_t RAPI_FAF_NAME = 0x80;

// Signatures of the exported functions, under their Windows names. BOOL results are
// int32_t (non-zero = success), HRESULT results int32_t (0 = S_OK).
extern "C" {
using TCeRapiInitEx = int32_t (*)(RAPIINIT* Init);
using TCeRapiUninit = int32_t (*)();
using TCeCreateFile = RAPI_HANDLE (*)(const char16_t* FileName, uint32_t DesiredAccess,
                                      uint32_t ShareMode, void* SecurityAttributes,
                                      uint32_t CreationDisposition, uint32_t FlagsAndAttributes,
                                      RAPI_HANDLE TemplateFile);
using TCeWriteFile = int32_t (*)(RAPI_HANDLE File, const void* Buffer, uint32_t BytesToWrite,
                                 uint32_t* BytesWritten, void* Overlapped);
using TCeReadFile = int32_t (*)(RAPI_HANDLE File, void* Buffer, uint32_t BytesToRead,
                                uint32_t* BytesRead, void* Overlapped);
using TCeSetFilePointer = uint32_t (*)(RAPI_HANDLE File, int32_t DistanceToMove,
                                       int32_t* DistanceToMoveHigh, uint32_t MoveMethod);
using TCeGetFileSize = uint32_t (*)(RAPI_HANDLE File, uint32_t* FileSizeHigh);
using TCeCloseHandle = int32_t (*)(RAPI_HANDLE Object);
using TCeDeleteFile = int32_t (*)(const char16_t* FileName);
using TCeGetFileAttributes = uint32_t (*)(const char16_t* FileName);
using TCeCreateDirectory = int32_t (*)(const char16_t* PathName, void* SecurityAttributes);
// On success *Data is an array of *Count entries, released with CeRapiFreeBuffer.
using TCeFindAllFiles = int32_t (*)(const char16_t* Path, uint32_t Flags, uint32_t* Count,
                                    CE_FIND_DATA** Data);
using TCeRapiFreeBuffer = int32_t (*)(void* Buffer);
}

} // namespace pelto
