// The interface's functions under their exported names, as RAPI.DLL exports them. A DLL's
// export table is fixed, so PELTO_RAPI_EMU_OMIT has no effect here.

#include "Emulated.h"

#include <type_traits>

using namespace pelto;

extern "C" {

// The rapiemu:: qualifier is needed in each of these wrappers: without it the name would find the
// exported function itself, which would then call itself without end.
__declspec(dllexport) int32_t CeRapiInitEx(RAPIINIT* Init) {
    return rapiemu::CeRapiInitEx(Init);
}
__declspec(dllexport) int32_t CeRapiUninit() {
    return rapiemu::CeRapiUninit();
}
__declspec(dllexport) RAPI_HANDLE
    CeCreateFile(const char16_t* FileName, uint32_t DesiredAccess, uint32_t ShareMode,
                 void* SecurityAttributes, uint32_t CreationDisposition,
                 uint32_t FlagsAndAttributes, RAPI_HANDLE TemplateFile) {
    // Only the name, the access and the disposition steer the opening; the emulator ignores the
    // rest. The handle is a key in its own table, not a Windows handle, so only the functions
    // exported here can use it.
    return rapiemu::CeCreateFile(FileName, DesiredAccess, ShareMode, SecurityAttributes,
                                 CreationDisposition, FlagsAndAttributes, TemplateFile);
}
__declspec(dllexport) int32_t
    CeWriteFile(RAPI_HANDLE File, const void* Buffer, uint32_t BytesToWrite, uint32_t* BytesWritten,
                void* Overlapped) {
    // Success can come with a short count: with a limit of 10 and 8 bytes already written, a
    // request for 5 reports 2.
    return rapiemu::CeWriteFile(File, Buffer, BytesToWrite, BytesWritten, Overlapped);
}
__declspec(dllexport) int32_t CeReadFile(RAPI_HANDLE File, void* Buffer, uint32_t BytesToRead,
                                         uint32_t* BytesRead, void* Overlapped) {
    return rapiemu::CeReadFile(File, Buffer, BytesToRead, BytesRead, Overlapped);
}
__declspec(dllexport) uint32_t CeSetFilePointer(RAPI_HANDLE File, int32_t DistanceToMove,
                                                int32_t* DistanceToMoveHigh, uint32_t MoveMethod) {
    // With a high half given, the low half counts as unsigned: -1 alone moves back one byte, but
    // -1 with a high half of 0 moves forward 4294967295.
    return rapiemu::CeSetFilePointer(File, DistanceToMove, DistanceToMoveHigh, MoveMethod);
}
__declspec(dllexport) uint32_t CeGetFileSize(RAPI_HANDLE File, uint32_t* FileSizeHigh) {
    return rapiemu::CeGetFileSize(File, FileSizeHigh);
}
__declspec(dllexport) int32_t CeCloseHandle(RAPI_HANDLE Object) {
    return rapiemu::CeCloseHandle(Object);
}
__declspec(dllexport) int32_t CeDeleteFile(const char16_t* FileName) {
    return rapiemu::CeDeleteFile(FileName);
}
__declspec(dllexport) uint32_t CeGetFileAttributes(const char16_t* FileName) {
    return rapiemu::CeGetFileAttributes(FileName);
}
__declspec(dllexport) int32_t
    CeCreateDirectory(const char16_t* PathName, void* SecurityAttributes) {
    return rapiemu::CeCreateDirectory(PathName, SecurityAttributes);
}
__declspec(dllexport) int32_t
    CeFindAllFiles(const char16_t* Path, uint32_t Flags, uint32_t* Count, CE_FIND_DATA** Data) {
    // On success the caller owns the buffer, even with a count of 0, and returns it through
    // CeRapiFreeBuffer.
    return rapiemu::CeFindAllFiles(Path, Flags, Count, Data);
}
__declspec(dllexport) int32_t CeRapiFreeBuffer(void* Buffer) {
    // Frees with the same C runtime that allocated the buffer; the program's own free may belong
    // to another one.
    return rapiemu::CeRapiFreeBuffer(Buffer);
}
}

// Each export has the signature the program resolves it with.
#define PELTO_RAPI_SIGNATURE(Name) static_assert(std::is_same_v<decltype(&::Name), T##Name>);
// A signature that drifts from the interface stops the build here, rather than corrupting calls
// made through a resolved pointer.
PELTO_RAPI_SIGNATURE(CeRapiInitEx)
PELTO_RAPI_SIGNATURE(CeRapiUninit)
PELTO_RAPI_SIGNATURE(CeCreateFile)
PELTO_RAPI_SIGNATURE(CeWriteFile)
PELTO_RAPI_SIGNATURE(CeReadFile)
PELTO_RAPI_SIGNATURE(CeSetFilePointer)
PELTO_RAPI_SIGNATURE(CeGetFileSize)
PELTO_RAPI_SIGNATURE(CeCloseHandle)
PELTO_RAPI_SIGNATURE(CeDeleteFile)
PELTO_RAPI_SIGNATURE(CeGetFileAttributes)
PELTO_RAPI_SIGNATURE(CeCreateDirectory)
PELTO_RAPI_SIGNATURE(CeFindAllFiles)
PELTO_RAPI_SIGNATURE(CeRapiFreeBuffer)
