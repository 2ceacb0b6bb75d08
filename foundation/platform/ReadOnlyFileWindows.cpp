/*
 * Refuses device names and folders by path, opens the file, then checks the handle itself before
 * keeping it. FHandle is set last, so a failed Open leaves the object closed. Read advances the
 * handle's file pointer; ReadAt reads at explicit offsets and puts the pointer back, so the two
 * can be mixed on one thread.
 */
#include "foundation/platform/ReadOnlyFile.h"

#include "foundation/platform/NativeFile.h"

namespace pelto::platform {
namespace {

HANDLE Native(intptr_t Handle) {
    return reinterpret_cast<HANDLE>(Handle);
}

// ReadFile counts in 32 bits, so a request is capped at 0x40000000 bytes, 1 GiB. Read may thus
// return less than was asked for, and ReadAt loops: 3 GiB takes at least three rounds.
DWORD Piece(size_t Length) {
    return Length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(Length);
}

} // namespace

TReadOnlyFile::~TReadOnlyFile() {
    if (IsOpen())
        CloseHandle(Native(FHandle));
}

TOpenResult TReadOnlyFile::Open(const std::string& FileName) {
    if (IsOpen())
        CloseHandle(Native(FHandle));
    FHandle = -1;
    FSize = 0;
    // A pipe, a console or a port is never opened: opening one has effects of its own.
    if (FileName.empty())
        return TOpenResult::Missing;
    if (NamesDevice(FileName))
        return TOpenResult::NotRegular;
    const std::wstring path = WidePath(FileName);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // CreateFileW without FILE_FLAG_BACKUP_SEMANTICS refuses a folder with an access error, which
    // would come out as Unreadable. Failed attributes are passed over, and the open decides.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return TOpenResult::NotRegular;
    // Others may go on writing, renaming or removing it, as on Linux.
    TNativeHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        // Read at once, before another system call can replace it.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME
                   ? TOpenResult::Missing
                   : TOpenResult::Unreadable;
    }
    // The name may have changed hands since it was looked at.
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK)
        return TOpenResult::NotRegular;
    if (!GetFileInformationByHandle(file.Get(), &info) || !GetFileSizeEx(file.Get(), &size))
        return TOpenResult::Unreadable;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || size.QuadPart < 0)
        return TOpenResult::NotRegular;
    // Release hands the handle over to this object, whose destructor or next Open closes it.
    FHandle = reinterpret_cast<intptr_t>(file.Release());
    FSize = static_cast<uint64_t>(size.QuadPart);
    return TOpenResult::Opened;
}

int64_t TReadOnlyFile::Read(void* Buffer, size_t Length) {
    if (!IsOpen())
        return -1;
    // At the end of the file ReadFile succeeds with no bytes, so 0 is returned, not -1.
    DWORD got = 0;
    if (!ReadFile(Native(FHandle), Buffer, Piece(Length), &got, nullptr))
        return -1;
    return static_cast<int64_t>(got);
}

bool TReadOnlyFile::ReadAt(uint64_t Offset, void* Buffer, size_t Length) {
    if (!IsOpen())
        return false;
    constexpr auto MaxOffset = static_cast<uint64_t>(INT64_MAX);
    if (Offset > MaxOffset || Length > MaxOffset - Offset)
        return false;
    // Read goes on from where it was: the position is kept.
    LARGE_INTEGER position{};
    const LARGE_INTEGER none{};
    // A zero move from the current place just reports the position. ReadFile moves the pointer of
    // a synchronous handle even when an OVERLAPPED gives the offset.
    if (!SetFilePointerEx(Native(FHandle), none, &position, FILE_CURRENT))
        return false;
    auto* out = static_cast<char*>(Buffer);
    bool ok = true;
    while (ok && Length > 0) {
        OVERLAPPED at{};
        // The 64-bit offset goes in as two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh
        // 1.
        at.Offset = static_cast<DWORD>(Offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(Offset >> 32);
        DWORD got = 0;
        // No bytes with Length still above zero means the file is too short. got is then 0, so the
        // steps below change nothing and the loop ends.
        ok = ReadFile(Native(FHandle), out, Piece(Length), &got, &at) && got > 0;
        out += got;
        Offset += got;
        Length -= got;
    }
    // Reached after a failed read too, so Read is not left at a wrong place.
    SetFilePointerEx(Native(FHandle), position, nullptr, FILE_BEGIN);
    return ok;
}

} // namespace pelto::platform
