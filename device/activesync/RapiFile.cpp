/*
 * Wraps one remote file handle, closing it on destruction or before another Open. Read, Write,
 * Seek and Size look up their library function at each call and give false when it is not bound or
 * no file is open. Read, Write and Size zero their output first, so a refused call leaves no stale
 * number.
 */
#include "device/activesync/RapiFile.h"

#include "device/activesync/Rapi.h"
#include "foundation/Utf8.h"

#include <limits>

namespace pelto {

TRapiFile::~TRapiFile() {
    Close();
}

bool TRapiFile::Open(const std::string& DevicePath, uint32_t Access, uint32_t ShareMode,
                     uint32_t Disposition) {
    Close();
    const auto createFile = RapiFunctions().CeCreateFile;
    if (!createFile)
        return false;
    const std::u16string path = Utf8ToUtf16(DevicePath);
    FHandle = createFile(path.c_str(), Access, ShareMode, nullptr, Disposition,
                         RAPI_FILE_ATTRIBUTE_NORMAL, 0);
    if (FHandle != RAPI_INVALID_HANDLE && !RapiFunctions().CeCloseHandle) {
        // A handle that can never be closed is not worth holding.
        FHandle = RAPI_INVALID_HANDLE;
        return false;
    }
    return IsOpen();
}

void TRapiFile::Close() noexcept {
    if (!IsOpen())
        return;
    // Needs no null check: Open keeps a handle only when CeCloseHandle is bound.
    RapiFunctions().CeCloseHandle(FHandle);
    FHandle = RAPI_INVALID_HANDLE;
}

bool TRapiFile::Read(void* Buffer, uint32_t Length, uint32_t& BytesRead) {
    BytesRead = 0;
    const auto readFile = RapiFunctions().CeReadFile;
    if (!IsOpen() || !readFile)
        return false;
    uint32_t count = 0;
    if (!readFile(FHandle, Buffer, Length, &count, nullptr))
        return false;
    // A library that claims more than was asked for is not believed.
    if (count > Length)
        return false;
    BytesRead = count;
    // True with BytesRead at 0 is how a caller learns of the end of the file.
    return true;
}

bool TRapiFile::Write(const void* Buffer, uint32_t Length, uint32_t& BytesWritten) {
    BytesWritten = 0;
    const auto writeFile = RapiFunctions().CeWriteFile;
    if (!IsOpen() || !writeFile)
        return false;
    uint32_t count = 0;
    const bool ok = writeFile(FHandle, Buffer, Length, &count, nullptr) != 0;
    // Passed on even when the write failed. True can also come with a count below Length, so
    // callers must compare the two.
    BytesWritten = count;
    return ok;
}

bool TRapiFile::Seek(uint64_t Offset) {
    const auto setFilePointer = RapiFunctions().CeSetFilePointer;
    // Without a high part the distance is a signed 32-bit number, so 2147483647 is the largest
    // offset accepted.
    if (!IsOpen() || !setFilePointer ||
        Offset > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const uint32_t position =
        setFilePointer(FHandle, static_cast<int32_t>(Offset), nullptr, RAPI_FILE_BEGIN);
    // Also catches a failed call: its 0xFFFFFFFF cannot equal an offset within that limit.
    return position == Offset;
}

bool TRapiFile::Size(uint64_t& FileSize) {
    FileSize = 0;
    const auto getFileSize = RapiFunctions().CeGetFileSize;
    if (!IsOpen() || !getFileSize)
        return false;
    uint32_t high = 0;
    const uint32_t low = getFileSize(FHandle, &high);
    // All bits set with no high part is the failure value.
    if (low == RAPI_INVALID_FILE_SIZE && high == 0)
        return false;
    // A high part of 1 and a low part of 16 give 4294967312. The cast comes first because shifting
    // a 32-bit value by 32 is undefined.
    FileSize = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

} // namespace pelto
