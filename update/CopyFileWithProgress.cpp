#include "update/CopyFileWithProgress.h"

#include "foundation/Dispatcher.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "update/CopyProgress.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto {
namespace {

class TFileHandle {
  public:
    explicit TFileHandle(int Handle) : FHandle(Handle) {}
    ~TFileHandle() { Close(); }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int Get() const { return FHandle; }
    bool Valid() const { return FHandle >= 0; }
    bool Close() {
        if (FHandle < 0)
            return true;
        const bool ok = ::close(FHandle) == 0;
        FHandle = -1;
        return ok;
    }

  private:
    int FHandle;
};

ssize_t ReadBlock(int Handle, char* Buffer, size_t Size) {
    ssize_t got;
    do {
        got = ::read(Handle, Buffer, Size);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool WriteBlock(int Handle, const char* Buffer, size_t Size) {
    while (Size > 0) {
        const ssize_t written = ::write(Handle, Buffer, Size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        Buffer += written;
        Size -= static_cast<size_t>(written);
    }
    return true;
}

int64_t SizeOf(int Handle) {
    struct stat st {};
    return ::fstat(Handle, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Steps 2 to 7: the copy itself. Terminated and Success are set as the copy goes.
void CopyBlocks(const std::string& Source, const std::string& Destination,
                const TOnProgressEvent& ProgressEvent, const TTerminatedQueryEvent& TerminatedQuery,
                bool& Terminated, bool& Success) {
    TFileHandle source(::open(Source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.Valid())
        return;
    WriteLog("Src handle created");
    TFileHandle destination(
        ::open(Destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!destination.Valid()) {
        source.Close();
        WriteLog("Src handle closed");
        return;
    }
    WriteLog("Dest handle created");
    TCopyProgressState state;
    state.ProgressEvent = ProgressEvent;
    state.FileLengthSrc = SizeOf(source.Get());
    state.dtStart = std::chrono::steady_clock::now();
    const std::function<void()> progressStep = [&state] { RunCopyProgressStep(state); };
    char buffer[CopyBlockSize];
    while (!Terminated) {
        const ssize_t got = ReadBlock(source.Get(), buffer, sizeof buffer);
        if (got <= 0) {
            WriteLog("Read block failed");
            break;
        }
        state.Position += got;
        if (!WriteBlock(destination.Get(), buffer, static_cast<size_t>(got))) {
            WriteLog("Write block failed");
            break;
        }
        if (ProgressEvent)
            Synchronize(progressStep);
        if (TerminatedQuery)
            TerminatedQuery(nullptr, Terminated);
    }
    Success = SizeOf(destination.Get()) == state.FileLengthSrc;
    WriteLog(Format("Success=%d", Success ? 1 : 0));
    // A failed close may mean lost data.
    if (!destination.Close())
        Success = false;
    WriteLog("Dest handle closed");
    source.Close();
    WriteLog("Src handle closed");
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
    if (terminated || !success) {
        WriteLog(Format("Delete (Terminated=%d,Result=%d)", terminated ? 1 : 0, success ? 1 : 0));
        ::unlink(Destination.c_str());
    }
    return success && !terminated;
}

} // namespace pelto
