/*
 * Implements TFile on POSIX descriptors and builds file stamps from stat data. Open turns the
 * access mode into open flags and keeps the descriptor in FHandle, which the other calls use until
 * Close sets it back to -1. The four transfer calls share Repeat, which carries on after short
 * transfers and returns the bytes moved, so an error shows only as a smaller count.
 */
#include "foundation/platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto::platform {
namespace {

int Fd(intptr_t Handle) {
    return static_cast<int>(Handle);
}

int Flags(TFileAccess Access) {
    switch (Access) {
    case TFileAccess::Read:
        return O_RDONLY | O_CLOEXEC;
    case TFileAccess::Append:
        return O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    case TFileAccess::Write:
        return O_WRONLY | O_CREAT | O_CLOEXEC;
    case TFileAccess::Truncate:
        return O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    case TFileAccess::CreateNew:
        // O_EXCL makes the check and the creation one step, and a link at the name counts as
        // existing.
        return O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    case TFileAccess::TruncateNoLink:
        return O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    }
    return O_RDONLY | O_CLOEXEC;
}

int64_t Nanoseconds(const timespec& Time) {
    // Widened first so that the product is 64 bits: 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(Time.tv_sec) * 1000000000 + Time.tv_nsec;
}

TFileStamp StampOf(const struct stat& Status) {
    return {static_cast<int64_t>(Status.st_size), Nanoseconds(Status.st_mtim),
            Nanoseconds(Status.st_ctim), static_cast<uint64_t>(Status.st_ino),
            static_cast<uint64_t>(Status.st_dev)};
}

// Runs one read or write call until Size bytes are done, the file ends or it fails.
template <typename Call> size_t Repeat(size_t Size, Call&& OneCall) {
    size_t done = 0;
    while (done < Size) {
        const ssize_t moved = OneCall(done);
        // A signal arrived before any byte moved, so the same piece is tried again.
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            break;
        // With Size 100, a call that moves 60 is followed by one for the remaining 40; if that one
        // returns 0, the result is 60.
        done += static_cast<size_t>(moved);
    }
    return done;
}

} // namespace

bool TFile::Open(const std::string& Path, TFileAccess Access) {
    // A reused object gives up its earlier file first, or that descriptor would leak.
    Close();
    FHandle = ::open(Path.c_str(), Flags(Access), 0644);
    return FHandle >= 0;
}

size_t TFile::Read(char* Buffer, size_t Size) {
    return Repeat(Size,
                  [&](size_t done) { return ::read(Fd(FHandle), Buffer + done, Size - done); });
}

size_t TFile::ReadAt(char* Buffer, size_t Size, int64_t Offset) {
    return Repeat(Size, [&](size_t done) {
        return ::pread(Fd(FHandle), Buffer + done, Size - done,
                       static_cast<off_t>(Offset) + static_cast<off_t>(done));
    });
}

size_t TFile::Write(const char* Buffer, size_t Size) {
    return Repeat(Size,
                  [&](size_t done) { return ::write(Fd(FHandle), Buffer + done, Size - done); });
}

size_t TFile::WriteAt(const char* Buffer, size_t Size, int64_t Offset) {
    return Repeat(Size, [&](size_t done) {
        return ::pwrite(Fd(FHandle), Buffer + done, Size - done,
                        static_cast<off_t>(Offset) + static_cast<off_t>(done));
    });
}

bool TFile::Truncate(int64_t Length) {
    return FHandle >= 0 && ::ftruncate(Fd(FHandle), static_cast<off_t>(Length)) == 0;
}

std::optional<TFileStamp> TFile::Stamp() const {
    struct stat status {};
    if (::fstat(Fd(FHandle), &status) != 0)
        return std::nullopt;
    return StampOf(status);
}

bool TFile::Sync() {
    return FHandle >= 0 && ::fsync(Fd(FHandle)) == 0;
}

bool TFile::Close() noexcept {
    if (FHandle < 0)
        return true;
    const bool ok = ::close(Fd(FHandle)) == 0;
    // Cleared even when close reports an error: Linux has released the number by then, and closing
    // it again could hit another file.
    FHandle = -1;
    return ok;
}

std::optional<TFileStamp> FileStampAt(const std::string& Path) {
    struct stat status {};
    // stat follows links, so the type test judges the target.
    if (::stat(Path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return StampOf(status);
}

} // namespace pelto::platform
