/*
 * Sends a local file to the device in blocks, reporting progress and letting the caller stop
 * between them. CopyFileWithProgressViaActiveSync opens the session and both files; CopyBlocks
 * then moves the data and tells only whether it was stopped. Success is decided afterwards, by
 * comparing the size on the device with that of the source. Exceptions are logged and come back as
 * a failed TStatus.
 */
#include "device/activesync/RapiCopy.h"

#include "device/activesync/Rapi.h"
#include "device/activesync/RapiFile.h"
#include "device/activesync/RapiFiles.h"
#include "foundation/ApplicationException.h"
#include "foundation/CopyProgress.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Utf8.h"
#include "foundation/Utf8Path.h"
#include "foundation/platform/File.h"

#include <filesystem>
#include <vector>

namespace pelto {
namespace {

constexpr uint32_t BlockSize = 65536;

// Writes the source onto the open destination until its end, a short write, or a stop by
// the terminate query (Terminated).
void CopyBlocks(platform::TFile& Source, TRapiFile& Destination, TCopyProgressState& Progress,
                const TTerminatedQueryEvent& TerminatedQuery, bool& Terminated) {
    std::vector<uint8_t> buffer(BlockSize);
    while (!Terminated) {
        const size_t read = Source.Read(reinterpret_cast<char*>(buffer.data()), buffer.size());
        if (read == 0) {
            FinishCopyProgress(Progress);
            break;
        }
        Progress.Position += static_cast<int64_t>(read);
        uint32_t written = 0;
        // A failed or short write just ends the loop, and the caller finds it by the size. With
        // 65536 bytes read and 40000 written, the target stays at least 25536 bytes short.
        if (!Destination.Write(buffer.data(), static_cast<uint32_t>(read), written) ||
            written < read)
            break;
        HandOverCopyProgress(Progress);
        // Asked after the last block too, so a stop can still cancel a copy whose bytes are all
        // written.
        if (TerminatedQuery)
            TerminatedQuery(nullptr, Terminated);
    }
}

} // namespace

TStatus CopyFileWithProgressViaActiveSync(const std::string& Source, const std::string& Destination,
                                          bool Connect, const TOnProgressEvent& ProgressEvent,
                                          const TTerminatedQueryEvent& TerminatedQuery,
                                          const IClock& Clock) {
    TStatus outcome;
    bool terminated = false;
    try {
        // Declared before the files, so it outlives them: their handles are closed, and a stopped
        // copy is deleted, while the session is still open.
        TRapiConnectScope session(Connect);
        if (!session.Ok())
            return Fail(EFailure::DeviceGone, "The device on ActiveSync does not answer");
        const std::string destination = ActiveSyncPath(Destination);
        {
            // The enclosing scope closes the target, opened with share mode 0, before a stopped
            // copy is deleted below.
            platform::TFile source;
            source.Open(Source, platform::TFileAccess::Read);
            std::error_code error;
            const auto sourceSize = std::filesystem::file_size(PathFromUtf8(Source), error);
            TRapiFile target;
            // The source is checked first because RAPI_CREATE_ALWAYS empties an existing
            // destination, which an unreadable source must not cause.
            if (!source.IsOpen() || error) {
                outcome = Fail(EFailure::LocalFile, Format("Cannot read %s", Source));
            } else if (!target.Open(destination, RAPI_GENERIC_WRITE, 0, RAPI_CREATE_ALWAYS)) {
                outcome = Fail(EFailure::DeviceWrite, Format("Cannot make %s", destination));
            } else {
                TCopyProgressState progress;
                progress.ProgressEvent = ProgressEvent;
                progress.Clock = &Clock;
                progress.FileLengthSrc = static_cast<int64_t>(sourceSize);
                progress.dtStart = Clock.Now();
                CopyBlocks(source, target, progress, TerminatedQuery, terminated);
                uint64_t targetSize = 0;
                if (!target.Size(targetSize) || targetSize != sourceSize)
                    outcome = Fail(EFailure::DeviceWrite,
                                   Format("%s does not hold the %d bytes of %s", destination,
                                          static_cast<int64_t>(sourceSize), Source));
            }
        }
        // Comes after the size check, so Cancelled replaces the DeviceWrite failure that a copy
        // stopped half-way has already put in outcome.
        if (terminated) {
            if (const auto deleteFile = RapiFunctions().CeDeleteFile)
                deleteFile(Utf8ToUtf16(destination).c_str());
            outcome = Fail(EFailure::Cancelled, Format("Copy to %s stopped", destination));
        }
    } catch (...) {
        const std::string reason = Format("Copy to %s through ActiveSync failed: %s", Destination,
                                          ExceptionMessage(std::current_exception()));
        WriteLog(reason);
        outcome = Fail(EFailure::DeviceWrite, reason);
    }
    return outcome;
}

} // namespace pelto
