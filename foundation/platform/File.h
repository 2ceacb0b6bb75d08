#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pelto::platform {

enum class TFileAccess {
    Read,           // an existing file, for reading
    Append,         // for writing at its end whatever others write, made when missing
    Write,          // for writing, made when missing, its content kept
    Truncate,       // for writing, made when missing or cut to nothing
    TruncateNoLink, // the same, but a link in its place is refused
    CreateNew,      // for writing, made new: nothing may be at its name yet
};

// What any write, truncation or replacement of a file changes.
struct TFileStamp {
    int64_t Size = 0;
    int64_t ModifiedNs = 0; // the content's last change, in ns since the epoch
    int64_t ChangedNs = 0;  // the last change of content or entry (a link, a rename)
    uint64_t Identity = 0;  // the file itself on its volume, whatever names it
    uint64_t Volume = 0;    // the file system that holds it
};

// A local file read and written with plain system calls, each call one request to the medium
// (a FUSE request on an exFAT card). Closed on every way out. One thread at a time.
class TFile {
  public:
    TFile() = default;
    ~TFile() { Close(); }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Made files get the usual permissions (0644 before the umask; on Windows the protection
    // their folder passes on). Windows' device names (NUL, COM1, a pipe) are never opened.
    bool Open(const std::string& Path, TFileAccess Access);
    bool IsOpen() const { return FHandle != -1; }

    // Fills Buffer from the current position as far as the file goes: 0 at its end or on
    // an error.
    size_t Read(char* Buffer, size_t Size);
    // The same from Offset on, without moving the position of Read.
    size_t ReadAt(char* Buffer, size_t Size, int64_t Offset);
    // The bytes written at the current position, or at Offset, before the first error.
    size_t Write(const char* Buffer, size_t Size);
    size_t WriteAt(const char* Buffer, size_t Size, int64_t Offset);
    // Cuts or extends the file to Length bytes.
    [[nodiscard]] bool Truncate(int64_t Length);
    std::optional<TFileStamp> Stamp() const;
    // Pushes what was written to the medium; false when it refuses.
    [[nodiscard]] bool Sync();
    // False when the medium reported a late write error.
    bool Close() noexcept;

    // Why the last call that failed did, in the system's words; empty while none has.
    std::string ErrorText() const;
    // Whether that was the volume (or the user's share of it) having no room left.
    bool OutOfSpace() const;

  private:
    // A descriptor, or a HANDLE; -1 holds none.
    intptr_t FHandle = -1;
    int FError = 0;
};

// The stamp of the regular file at Path (through a link); none for anything else.
std::optional<TFileStamp> FileStampAt(const std::string& Path);

} // namespace pelto::platform
