/*
 * Implements TFile on a Windows handle stored as an integer in FHandle, where Close leaves -1.
 * Open turns the access into Windows flags, checks what was opened and only then truncates and
 * takes the handle over. Reads and writes run through Repeat, and those at an offset also through
 * KeepingPosition. Kept stores a failed call's code in FError, where ErrorText and OutOfSpace look
 * it up; a later success does not clear it.
 */
#include "foundation/platform/File.h"

#include "foundation/platform/NativeFile.h"
#include "foundation/platform/SystemError.h"

#include <climits>

namespace pelto::platform {
namespace {

HANDLE Native(intptr_t Handle) {
    return reinterpret_cast<HANDLE>(Handle);
}

struct TOpenMode {
    DWORD Access;
    DWORD Disposition;
};

TOpenMode ModeOf(TFileAccess Access) {
    switch (Access) {
    case TFileAccess::Read:
        return {GENERIC_READ, OPEN_EXISTING};
    case TFileAccess::Append:
        // Without FILE_WRITE_DATA every write goes to the end, whatever others wrote.
        return {FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, OPEN_ALWAYS};
    // Write keeps what the file holds; Open cuts it to nothing for the other two.
    case TFileAccess::Write:
    case TFileAccess::Truncate:
    case TFileAccess::TruncateNoLink:
        // Truncation follows the open: CREATE_ALWAYS would also drop the hidden and system
        // attributes, or refuse a file that has them.
        return {GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS};
    // CREATE_NEW fails when the name is taken, so an existing file is never opened this way.
    case TFileAccess::CreateNew:
        return {GENERIC_WRITE | FILE_READ_ATTRIBUTES, CREATE_NEW};
    }
    return {GENERIC_READ, OPEN_EXISTING};
}

// Other reparse tags do not count as links. The answer needs a handle opened with
// FILE_FLAG_OPEN_REPARSE_POINT, since a plain open has already gone through to the target.
bool IsLink(HANDLE File) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(File, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
            tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

bool SetLength(HANDLE File, int64_t Length) {
    FILE_END_OF_FILE_INFO end{};
    // The length is set directly, not at the file pointer, so the position of Read and Write stays
    // where it was.
    end.EndOfFile.QuadPart = Length;
    return SetFileInformationByHandle(File, FileEndOfFileInfo, &end, sizeof end) != 0;
}

std::optional<TFileStamp> StampOf(HANDLE File) {
    BY_HANDLE_FILE_INFORMATION info{};
    // Two queries are needed: ChangeTime comes only with FILE_BASIC_INFO, the index and volume
    // only with the other.
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(File, &info) ||
        !GetFileInformationByHandleEx(File, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    TFileStamp stamp;
    // Widened before the shift, since a DWORD cannot be shifted by 32. High 1 and low 5 give
    // 4294967301.
    stamp.Size =
        static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.ModifiedNs = UnixNanoseconds(basic.LastWriteTime.QuadPart);
    stamp.ChangedNs = UnixNanoseconds(basic.ChangeTime.QuadPart);
    // The index tells files apart only within one volume, so Identity has to be compared together
    // with Volume.
    stamp.Identity = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.Volume = info.dwVolumeSerialNumber;
    return stamp;
}

// ReadFile and WriteFile take a DWORD length, so one call moves at most 1 GiB and Repeat asks for
// the rest: 3 GiB take at least three calls.
DWORD Piece(size_t Size) {
    return Size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(Size);
}

// Splits the offset into two 32-bit halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
OVERLAPPED At(int64_t Offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(Offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(Offset) >> 32);
    return at;
}

// The system's error of a call that answered Ok, kept in Error when it failed.
bool Kept(bool Ok, int& Error) {
    // Read at once, before another Windows call can replace the code.
    if (!Ok)
        Error = static_cast<int>(GetLastError());
    return Ok;
}

// Runs one read or write call until Size bytes are done, the file ends or it fails; Error
// gets the failure's code.
template <typename Call> size_t Repeat(size_t Size, int& Error, Call&& OneCall) {
    size_t done = 0;
    while (done < Size) {
        DWORD moved = 0;
        // A call that succeeds but moves nothing also ends the loop, which would otherwise spin at
        // the end of the file. With 60 bytes left and 100 asked for, the first Read call moves 60,
        // the next 0, and the result is 60.
        if (!Kept(OneCall(done, moved), Error) || moved == 0)
            break;
        done += moved;
    }
    return done;
}

// A call at an offset moves a synchronous handle's position: the position of Read and
// Write is put back, as pread and pwrite leave it.
template <typename Call> size_t KeepingPosition(HANDLE File, Call&& Calls) {
    LARGE_INTEGER position{};
    const LARGE_INTEGER none{};
    // A move by zero from the current position only reports where the handle stands.
    const bool kept = SetFilePointerEx(File, none, &position, FILE_CURRENT) != 0;
    const size_t done = Calls();
    // Repeat has already stored the code of a failed transfer, so this call cannot disturb it.
    if (kept)
        SetFilePointerEx(File, position, nullptr, FILE_BEGIN);
    return done;
}

} // namespace

bool TFile::Open(const std::string& Path, TFileAccess Access) {
    // The object holds one handle at a time; the old file is closed even when the new open then
    // fails.
    Close();
    if (NamesDevice(Path))
        return false;
    const TOpenMode mode = ModeOf(Access);
    // Others may read, write, rename and remove the file while it is open, as on Linux: a
    // replacement of the file over this one must not fail because it is being read.
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    // Opens a link itself instead of its target, so that IsLink below can see and refuse it.
    if (Access == TFileAccess::TruncateNoLink)
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    // Owned locally, so each early return below closes it; Release passes it to FHandle once every
    // check has succeeded.
    TNativeHandle file(CreateFileW(WidePath(Path).c_str(), mode.Access,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   mode.Disposition, flags, nullptr));
    if (!Kept(file.Valid(), FError))
        return false;
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        // Set by hand, because GetFileType succeeded and left no error to fetch.
        FError = ERROR_INVALID_FUNCTION;
        return false;
    }
    if (Access == TFileAccess::TruncateNoLink && IsLink(file.Get())) {
        FError = ERROR_CANT_ACCESS_FILE;
        return false;
    }
    // Cutting comes after the type and link checks, so a refused file keeps its content.
    if ((Access == TFileAccess::Truncate || Access == TFileAccess::TruncateNoLink) &&
        !Kept(SetLength(file.Get(), 0), FError))
        return false;
    FHandle = reinterpret_cast<intptr_t>(file.Release());
    return true;
}

size_t TFile::Read(char* Buffer, size_t Size) {
    return Repeat(Size, FError, [&](size_t done, DWORD& moved) {
        // Without an OVERLAPPED the call uses and advances the handle's own position, so
        // successive reads continue each other.
        return ReadFile(Native(FHandle), Buffer + done, Piece(Size - done), &moved, nullptr) != 0;
    });
}

size_t TFile::ReadAt(char* Buffer, size_t Size, int64_t Offset) {
    return KeepingPosition(Native(FHandle), [&] {
        return Repeat(Size, FError, [&](size_t done, DWORD& moved) {
            // Built anew each round, because the offset must advance with the buffer: from 100
            // with 40 bytes done, the next call starts at 140.
            OVERLAPPED at = At(Offset + static_cast<int64_t>(done));
            return ReadFile(Native(FHandle), Buffer + done, Piece(Size - done), &moved, &at) != 0;
        });
    });
}

size_t TFile::Write(const char* Buffer, size_t Size) {
    return Repeat(Size, FError, [&](size_t done, DWORD& moved) {
        return WriteFile(Native(FHandle), Buffer + done, Piece(Size - done), &moved, nullptr) != 0;
    });
}

size_t TFile::WriteAt(const char* Buffer, size_t Size, int64_t Offset) {
    return KeepingPosition(Native(FHandle), [&] {
        return Repeat(Size, FError, [&](size_t done, DWORD& moved) {
            OVERLAPPED at = At(Offset + static_cast<int64_t>(done));
            return WriteFile(Native(FHandle), Buffer + done, Piece(Size - done), &moved, &at) != 0;
        });
    });
}

bool TFile::Truncate(int64_t Length) {
    return IsOpen() && Length >= 0 && Kept(SetLength(Native(FHandle), Length), FError);
}

std::optional<TFileStamp> TFile::Stamp() const {
    if (!IsOpen())
        return std::nullopt;
    return StampOf(Native(FHandle));
}

bool TFile::Sync() {
    return IsOpen() && Kept(FlushFileBuffers(Native(FHandle)) != 0, FError);
}

bool TFile::Close() noexcept {
    if (!IsOpen())
        return true;
    const bool ok = Kept(CloseHandle(Native(FHandle)) != 0, FError);
    // Forgotten even when CloseHandle fails, so a second Close cannot hit a handle value that
    // Windows has since reused.
    FHandle = -1;
    return ok;
}

std::string TFile::ErrorText() const {
    return FError == 0 ? std::string() : SystemErrorText(static_cast<unsigned long>(FError));
}

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr int QuotaExceeded = 1295;

bool TFile::OutOfSpace() const {
    return FError == ERROR_DISK_FULL || FError == ERROR_HANDLE_DISK_FULL ||
           FError == QuotaExceeded || FError == ERROR_FILE_TOO_LARGE;
}

std::optional<TFileStamp> FileStampAt(const std::string& Path) {
    const TNativeHandle file = OpenForQuery(Path, true);
    BY_HANDLE_FILE_INFORMATION info{};
    // Folders also report FILE_TYPE_DISK and OpenForQuery opens them, so the attribute check is
    // what keeps them out.
    if (!file.Valid() || GetFileType(file.Get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return StampOf(file.Get());
}

} // namespace pelto::platform
