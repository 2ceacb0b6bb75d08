#pragma once

// The emulator's functions behind the exported names (ExportsLinux.cpp, ExportsWindows.cpp),
// with the signatures of the interface.

#include "device/platform/RapiApi.h"

namespace pelto::rapiemu {

int32_t CeRapiInitEx(RAPIINIT* Init);
int32_t CeRapiUninit();
RAPI_HANDLE CeCreateFile(const char16_t* FileName, uint32_t DesiredAccess, uint32_t ShareMode,
                         void* SecurityAttributes, uint32_t CreationDisposition,
                         uint32_t FlagsAndAttributes, RAPI_HANDLE TemplateFile);
int32_t CeWriteFile(RAPI_HANDLE File, const void* Buffer, uint32_t BytesToWrite,
                    uint32_t* BytesWritten, void* Overlapped);
int32_t CeReadFile(RAPI_HANDLE File, void* Buffer, uint32_t BytesToRead, uint32_t* BytesRead,
                   void* Overlapped);
uint32_t CeSetFilePointer(RAPI_HANDLE File, int32_t DistanceToMove, int32_t* DistanceToMoveHigh,
                          uint32_t MoveMethod);
uint32_t CeGetFileSize(RAPI_HANDLE File, uint32_t* FileSizeHigh);
int32_t CeCloseHandle(RAPI_HANDLE Object);
int32_t CeDeleteFile(const char16_t* FileName);
uint32_t CeGetFileAttributes(const char16_t* FileName);
int32_t CeCreateDirectory(const char16_t* PathName, void* SecurityAttributes);
int32_t CeFindAllFiles(const char16_t* Path, uint32_t Flags, uint32_t* Count, CE_FIND_DATA** Data);
int32_t CeRapiFreeBuffer(void* Buffer);

// Device files open, over all threads (test hook).
int OpenFiles();

} // namespace pelto::rapiemu

// What the library exports beyond the interface, for the tests.
#if defined(_WIN32)
#define PELTO_RAPI_EMU_EXPORT __declspec(dllexport)
#else
#define PELTO_RAPI_EMU_EXPORT __attribute__((visibility("default")))
#endif
