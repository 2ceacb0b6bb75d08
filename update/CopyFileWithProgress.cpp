/*
 * Copies a local file in small blocks, reporting progress and asking after each block whether to
 * stop. CopyFileWithProgress wraps the copy: it turns exceptions into a failure and removes the
 * destination unless the copy succeeded and was not stopped. CopyBlocks does the work through two
 * TBufferedFile objects and a progress state that lives on its stack. Success is decided by
 * comparing file sizes at the end, not by the result of the single reads and writes.
 */
#include "update/CopyFileWithProgress.h"

#include "foundation/CopyProgress.h"
#include "foundation/Dispatcher.h"
#include "foundation/Format.h"
#include "foundation/Log.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto {
namespace {

// A file of the copy, read and written in 2048-byte blocks through a larger buffer so that
// a block costs no system call of its own.
class TBufferedFile {
  public:
    static constexpr size_t BufferSize = size_t{64} * 1024;

    TBufferedFile(const std::string& Path, bool ForWriting) {
        // O_NOFOLLOW makes the open fail when the destination itself is a symbolic link, so the
        // copy never writes through one.
        const int handle =
            ForWriting
                ? ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644)
                : ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (handle < 0)
            return;
        FFile = ::fdopen(handle, ForWriting ? "wb" : "rb");
        // Until fdopen succeeds the descriptor has no owner and must be closed by hand; afterwards
        // fclose closes it as well.
        if (!FFile) {
            ::close(handle);
            return;
        }
        // Must come before the first read or write on the stream. With 64 KiB, 32 blocks of 2048
        // bytes share one system call.
        std::setvbuf(FFile, nullptr, _IOFBF, BufferSize);
    }
    ~TBufferedFile() { Close(); }
    TBufferedFile(const TBufferedFile&) = delete;
    TBufferedFile& operator=(const TBufferedFile&) = delete;

    bool Valid() const { return FFile != nullptr; }
    size_t Read(char* Buffer, size_t Size) { return std::fread(Buffer, 1, Size, FFile); }
    size_t Write(const char* Buffer, size_t Size) { return std::fwrite(Buffer, 1, Size, FFile); }
    bool Flush() { return std::fflush(FFile) == 0; }
    // Asks the descriptor, so bytes still in the stream's buffer are not counted; flush before
    // asking for the size of a written file.
    int64_t Size() {
        struct stat st {};
        return ::fstat(::fileno(FFile), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }
    // False when buffered data could not be written.
    bool Close() {
        if (!FFile)
            return true;
        const bool ok = std::fclose(FFile) == 0;
        // fclose gives up the stream even when it fails, so the pointer is cleared either way and
        // the destructor does not close it twice.
        FFile = nullptr;
        return ok;
    }

  private:
    std::FILE* FFile = nullptr;
};

// Steps 2 to 7: the copy itself. Terminated and Success are set as the copy goes.
void CopyBlocks(const std::string& Source, const std::string& Destination,
                const TOnProgressEvent& ProgressEvent, const TTerminatedQueryEvent& TerminatedQuery,
                bool& Terminated, bool& Success) {
    TBufferedFile source(Source, false);
    if (!source.Valid())
        return;
    WriteLog("Src handle created");
    TBufferedFile destination(Destination, true);
    if (!destination.Valid()) {
        source.Close();
        WriteLog("Src handle closed");
        return;
    }
    WriteLog("Dest handle created");
    TCopyProgressState state;
    state.ProgressEvent = ProgressEvent;
    // Taken once, before the first block: a source that grows or shrinks during the copy no longer
    // matches and fails the comparison at the end.
    state.FileLengthSrc = source.Size();
    state.dtStart = std::chrono::steady_clock::now();
    // Holds state by reference, which works because Synchronize returns only after the step has
    // run.
    const std::function<void()> progressStep = [&state] { RunCopyProgressStep(state); };
    char buffer[CopyBlockSize];
    bool writeFailed = false;
    while (!Terminated) {
        const size_t got = source.Read(buffer, sizeof buffer);
        // Zero is the ordinary end of the source as well as a read error; the size comparison
        // below tells a short copy from a whole one.
        if (got == 0) {
            WriteLog("Read block failed");
            break;
        }
        // Counts the bytes really read: a source of 5000 bytes moves Position to 2048, 4096 and
        // 5000.
        state.Position += static_cast<int64_t>(got);
        if (destination.Write(buffer, got) != got) {
            writeFailed = true;
            WriteLog("Write block failed");
            break;
        }
        if (ProgressEvent)
            Synchronize(progressStep);
        if (TerminatedQuery)
            TerminatedQuery(nullptr, Terminated);
    }
    // The last blocks may still sit in the buffer.
    if (!destination.Flush() && !writeFailed)
        WriteLog("Write block failed");
    // Relies on the flush above; without it the tail of a good copy would be missing from the
    // size.
    Success = destination.Size() == state.FileLengthSrc;
    WriteLog(Format("Success=%d", Success ? 1 : 0));
    // A failed close may mean lost data.
    if (!destination.Close())
        Success = false;
    WriteLog("Dest handle closed");
    source.Close();
    WriteLog("Src handle closed");
}

// Only a file is removed; a link, a device node or a folder named as destination stays.
void RemoveDestination(const std::string& Destination) {
    // lstat looks at the name itself; stat would follow a link and report the file behind it.
    struct stat st {};
    if (::lstat(Destination.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(Destination.c_str());
}

} // namespace

bool CopyFileWithProgress(const std::string& Source, const std::string& Destination,
                          const TOnProgressEvent& ProgressEvent,
                          const TTerminatedQueryEvent& TerminatedQuery) {
    WriteLog(Format("Copy (%s) to (%s) started", Source, Destination));
    bool success = false;
    bool terminated = false;
    try {
        CopyBlocks(Source, Destination, ProgressEvent, TerminatedQuery, terminated, success);
    } catch (const std::exception& error) {
        WriteLog(Format("Copy failed: %s", error.what()));
        success = false;
    } catch (...) {
        success = false;
    }
    // Also reached when the source could not be opened, so a regular file already at Destination
    // is removed then too.
    if (terminated || !success) {
        WriteLog(Format("Delete (Terminated=%d,Result=%d)", terminated ? 1 : 0, success ? 1 : 0));
        RemoveDestination(Destination);
    }
    return success && !terminated;
}

} // namespace pelto
