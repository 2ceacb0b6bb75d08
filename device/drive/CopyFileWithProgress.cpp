#include "device/drive/CopyFileWithProgress.h"

#include "device/drive/CopyDigest.h"
#include "foundation/CopyProgress.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileSystem.h"

#include <chrono>
#include <memory>
#include <optional>

namespace pelto {
namespace {

// Longer than the clock tick that file times are taken from, and than exFAT's 10 ms.
constexpr auto CoarsestFileTime = std::chrono::milliseconds(100);

// What any write or truncation of the file changes: its length and its times.
struct TFileState {
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    bool operator==(const TFileState&) const = default;
};

// A file of the copy, read and written in blocks of CopyBlockSize: each call is one request
// to the medium (a FUSE request on an exFAT card), so the blocks are large.
class TCopyFile {
  public:
    TCopyFile(const std::string& Path, bool ForWriting) {
        FFile.Open(Path, ForWriting ? platform::TFileAccess::TruncateNoLink
                                    : platform::TFileAccess::Read);
    }

    bool Valid() const { return FFile.IsOpen(); }
    size_t Read(char* Buffer, size_t Size) { return FFile.Read(Buffer, Size); }
    size_t ReadAt(char* Buffer, size_t Size, int64_t Offset) {
        return FFile.ReadAt(Buffer, Size, Offset);
    }
    size_t Write(const char* Buffer, size_t Size) { return FFile.Write(Buffer, Size); }
    int64_t Size() const {
        const std::optional<platform::TFileStamp> stamp = FFile.Stamp();
        return stamp ? stamp->Size : -1;
    }
    std::optional<TFileState> State() const {
        const std::optional<platform::TFileStamp> stamp = FFile.Stamp();
        if (!stamp)
            return std::nullopt;
        return TFileState{stamp->Size, stamp->ModifiedNs, stamp->ChangedNs};
    }
    bool Close() { return FFile.Close(); }
    std::string ErrorText() const { return FFile.ErrorText(); }
    bool OutOfSpace() const { return FFile.OutOfSpace(); }

  private:
    platform::TFile FFile;
};

// Whether the source still holds, whole, the bytes that the copy read: Length of them with
// Digest, taken as they were read. A file that somebody wrote while it was copied (another
// program downloading into it) would leave pieces of two files on the device, perhaps of the
// right length. Any write changes the file's times, so a file whose times stayed is not read
// again; but a file's times are only as fine as the kernel's clock tick (or its file system's),
// so a source changed that shortly before the copy began is read again all the same.
bool SourceUnchanged(TCopyFile& Source, const std::optional<TFileState>& Opened,
                     std::chrono::system_clock::time_point OpenedAt, int64_t Length,
                     TCopyDigest& Digest, char* Buffer) {
    const std::optional<TFileState> now = Source.State();
    if (!now || now->Size != Length)
        return false;
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(now->ChangedNs)));
    if (Opened && *Opened == *now && changed < OpenedAt - CoarsestFileTime)
        return true;
    TCopyDigest again;
    int64_t offset = 0;
    for (size_t got; (got = Source.ReadAt(Buffer, CopyBlockSize, offset)) > 0;) {
        again.Begin(Buffer, got);
        again.Wait();
        offset += static_cast<int64_t>(got);
    }
    return offset == Length && SameDigest(Digest.Final(), again.Final());
}

// Why a write to the destination failed: its volume's room, or anything else.
TFailure DestinationFailure(const TCopyFile& Destination, const std::string& Name,
                            const char* What) {
    return Fail(Destination.OutOfSpace() ? EFailure::DeviceFull : EFailure::DeviceWrite,
                Format("Cannot %s %s: %s", What, Name, Destination.ErrorText()));
}

// Steps 2 to 7: the copy itself. Terminated and Outcome are set as the copy goes.
void CopyBlocks(const std::string& Source, const std::string& Destination,
                const TOnProgressEvent& ProgressEvent, const TTerminatedQueryEvent& TerminatedQuery,
                const IClock& Clock, bool& Terminated, TStatus& Outcome) {
    TCopyFile source(Source, false);
    if (!source.Valid()) {
        Outcome =
            Fail(EFailure::LocalFile, Format("Cannot read %s: %s", Source, source.ErrorText()));
        return;
    }
    WriteLog("Src handle created");
    TCopyFile destination(Destination, true);
    if (!destination.Valid()) {
        Outcome = DestinationFailure(destination, Destination, "make");
        source.Close();
        WriteLog("Src handle closed");
        return;
    }
    WriteLog("Dest handle created");
    TCopyProgressState state;
    state.ProgressEvent = ProgressEvent;
    state.Clock = &Clock;
    const auto openedAt = std::chrono::system_clock::now();
    const std::optional<TFileState> opened = source.State();
    state.FileLengthSrc = opened ? opened->Size : -1;
    state.dtStart = Clock.Now();
    const std::unique_ptr<char[]> buffer(new char[CopyBlockSize]);
    TCopyDigest digest;
    bool readAll = false;
    std::optional<TFailure> failure;
    while (!Terminated) {
        const size_t got = source.Read(buffer.get(), CopyBlockSize);
        if (got == 0) {
            readAll = true;
            WriteLog("Read block failed");
            FinishCopyProgress(state);
            break;
        }
        state.Position += static_cast<int64_t>(got);
        // Digested while written; the buffer is read into again only after both.
        digest.Begin(buffer.get(), got);
        const bool written = destination.Write(buffer.get(), got) == got;
        digest.Wait();
        if (!written) {
            WriteLog("Write block failed");
            failure = DestinationFailure(destination, Destination, "write");
            break;
        }
        HandOverCopyProgress(state);
        if (TerminatedQuery)
            TerminatedQuery(nullptr, Terminated);
    }
    if (readAll &&
        !SourceUnchanged(source, opened, openedAt, state.Position, digest, buffer.get())) {
        WriteLog(Format("%s changed while it was copied", Source));
        if (!failure)
            failure = Fail(EFailure::LocalFile, Format("%s changed while it was copied", Source));
    }
    if (!failure && state.Position != state.FileLengthSrc)
        failure = Fail(EFailure::LocalFile,
                       Format("Cannot read %s: %d of %d bytes read (%s)", Source, state.Position,
                              state.FileLengthSrc, source.ErrorText()));
    if (!failure && destination.Size() != state.FileLengthSrc)
        failure = Fail(EFailure::DeviceWrite, Format("%s does not hold the %d bytes written",
                                                     Destination, state.Position));
    WriteLog(Format("Success=%d", failure ? 0 : 1));
    // A failed close may mean lost data.
    if (!destination.Close() && !failure)
        failure = DestinationFailure(destination, Destination, "write");
    WriteLog("Dest handle closed");
    source.Close();
    WriteLog("Src handle closed");
    if (failure)
        Outcome = *failure;
}

// Only a file is removed; a link, a device node or a folder named as destination stays.
void RemoveDestination(const std::string& Destination) {
    if (IsPlainFile(Destination))
        platform::RemoveFile(Destination);
}

} // namespace

TStatus CopyFileWithProgress(const std::string& Source, const std::string& Destination,
                             const TOnProgressEvent& ProgressEvent,
                             const TTerminatedQueryEvent& TerminatedQuery, const IClock& Clock) {
    WriteLog(Format("Copy (%s) to (%s) started", Source, Destination));
    TStatus outcome;
    bool terminated = false;
    try {
        CopyBlocks(Source, Destination, ProgressEvent, TerminatedQuery, Clock, terminated, outcome);
    } catch (const std::exception& error) {
        WriteLog(Format("Copy failed: %s", error.what()));
        outcome = Fail(EFailure::DeviceWrite, Format("Copy failed: %s", error.what()));
    } catch (...) {
        outcome = Fail(EFailure::DeviceWrite, "Copy failed");
    }
    const bool copied = outcome.Ok();
    if (terminated)
        outcome = Fail(EFailure::Cancelled, Format("Copy to %s stopped", Destination));
    if (!outcome) {
        WriteLog(Format("Delete (Terminated=%d,Result=%d)", terminated ? 1 : 0, copied ? 1 : 0));
        RemoveDestination(Destination);
    }
    return outcome;
}

} // namespace pelto
