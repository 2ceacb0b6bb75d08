#include "update/download/DownloadFile.h"

#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Utf8Path.h"
#include "foundation/platform/FileHold.h"
#include "net/ConnectionSettings.h"
#include "net/http/HttpClient.h"
#include "net/http/ResponseHeader.h"
#include "net/http/Url.h"
#include "update/download/DownloadAnswer.h"
#include "update/download/DownloadDummy.h"
#include "update/download/DownloadFailure.h"
#include "update/download/IsFileComplete.h"
#include "update/download/PartialDownload.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace pelto {
namespace {

void OpenLocalFile(TFileStream& File, const std::string& LocalFile, int64_t ValidSize) {
    const bool opened = ValidSize != 0
                            ? File.Open(LocalFile, TFileStream::fmOpenWrite) && File.Seek(ValidSize)
                            : File.Open(LocalFile, TFileStream::fmCreate);
    if (!opened)
        throw std::runtime_error(Format("Cannot open %s for writing", LocalFile));
}

// One GET into the local file that only an accepted answer may fill. A resuming GET that
// is answered from elsewhere starts the file again once, without a range. OnFirstByte runs
// for an accepted answer that fills the file from its first byte, before its body arrives.
void GetInto(THttpClient& Http, TFileStream& File, TDownloadDummy& Tracker,
             std::optional<int64_t> RangeStart, const std::function<void()>& OnFirstByte) {
    TDownloadAnswer answer(Http, File, Tracker);
    Http.OnHeaderEnd = [&answer, &Http, &OnFirstByte, tracked = Http.OnHeaderEnd](TObject* Sender) {
        if (tracked)
            tracked(Sender);
        answer.Check();
        if (answer.Accepted() && OnFirstByte &&
            (Http.StatusCode() == 200 || answer.RangeStart.value_or(0) == 0))
            OnFirstByte();
    };
    Http.OnDocData = [&answer, tracked = Http.OnDocData](TObject* Sender, const char* Buffer,
                                                         size_t Len) {
        answer.CheckBody(Buffer, Len);
        if (tracked && !answer.Refused())
            tracked(Sender, Buffer, Len);
    };
    answer.RangeStart = RangeStart;
    for (int attempt = 0; attempt < 2; ++attempt) {
        answer.Reset();
        try {
            Http.Get();
        } catch (const EHttpError&) {
            if (!answer.Restart || attempt == 1)
                throw;
        }
        if (!answer.Restart) {
            answer.Verify();
            return;
        }
        WriteLog("Range answer does not continue the local file, downloading from the start");
        if (!File.Seek(0, true))
            throw std::runtime_error("Cannot truncate the local file");
        Tracker.FBytesStart = 0;
        Tracker.FBytesDownloaded = 0;
        answer.RangeStart.reset();
        Http.ContentRangeBegin.clear();
        Http.ContentRangeEnd.clear();
    }
    throw EHttpError("The server does not answer ranges consistently");
}

// A validator that cannot be kept leaves a later resume with the tail's check alone (no
// If-Range), as before validators were kept: the download itself goes on, and the log
// says why.
void KeepValidator(const std::string& Partial, const std::string& Validator) {
    if (const TStatus kept = StoreValidator(Partial, Validator); !kept)
        WriteLog(kept.Reason());
}

// Where a resumed download goes on, in Partial (held by this call): its own bytes when their
// tail matches the resource, else those of LocalFile (an older version of this program wrote
// downloads in place; an earlier, shorter edition of the file also continues), copied. True
// when the file under either name is whole already; Whole then names it. One HEAD tells the
// resource's length (Online) for both names and for the range that continues the file.
bool FindResumePoint(THttpClient& Http, const TConnectionSettings& Connection,
                     const std::string& URL, const std::string& LocalFile,
                     const std::string& Partial, int64_t& ValidSize, int64_t& Online,
                     std::string& Whole) {
    ValidSize = 0;
    Online = ResourceLength(Http, Connection, URL);
    if (FileSizeOf(Partial) > 0 &&
        IsFileCompleteAt(Http, Online, Partial, ValidSize, ResumeBlockCount)) {
        Whole = Partial;
        return true;
    }
    if (ValidSize != 0)
        return false;
    int64_t localValid = 0;
    if (IsFileCompleteAt(Http, Online, LocalFile, localValid, ResumeBlockCount)) {
        Whole = LocalFile;
        return true;
    }
    std::error_code error;
    if (localValid != 0 &&
        std::filesystem::copy_file(PathFromUtf8(LocalFile), PathFromUtf8(Partial),
                                   std::filesystem::copy_options::overwrite_existing, error)) {
        KeepValidator(Partial, ""); // nobody knows which answer those bytes came from
        ValidSize = localValid;
    }
    return false;
}

// The whole download takes the local file's name; whoever copies the file it replaces
// keeps reading that one.
void PlaceDownload(const std::string& Partial, const std::string& LocalFile) {
    std::error_code error;
    std::filesystem::rename(PathFromUtf8(Partial), PathFromUtf8(LocalFile), error);
    if (error)
        throw std::runtime_error(
            Format("Cannot rename %s to %s: %s", Partial, LocalFile, error.message()));
}

} // namespace

TStatus DownloadFileWithLists(THttpClient& Http, const TConnectionSettings& Connection,
                              const std::string& URL, const std::string& LocalFile,
                              std::vector<TOnProgressEvent>* ProgressList,
                              std::vector<TOnEndEvent>* EndList, bool Resume) {
    TDownloadDummy tracker;
    tracker.OnProgressList = ProgressList;
    tracker.OnEndList = EndList;
    tracker.FResult = false;
    const std::string partial = PartialDownloadOf(LocalFile);
    // Another download of the same file (the window and pelto-cli at once) writes the same
    // partial file: only the one that holds it does.
    platform::TFileHold hold;
    TFileStream file;
    std::exception_ptr failure;
    bool placed = false;
    try {
        ApplyConnectionSettings(Connection, Http);
        Http.URL = URL;
        Http.ContentRangeBegin.clear();
        Http.ContentRangeEnd.clear();
        Http.OnHeaderEnd = [&tracker](TObject* Sender) { tracker.DownloadStart(Sender); };
        if (!hold.TryTake(partial))
            throw std::runtime_error(Format(
                "Cannot take %s: another download is writing it, or it cannot be made", partial));
        std::string whole;
        int64_t validSize = 0;
        if (Resume) {
            int64_t online = 0;
            if (!FindResumePoint(Http, Connection, URL, LocalFile, partial, validSize, online,
                                 whole)) {
                tracker.FBytesTotal = online;
                Http.RcvdStream = nullptr;
                // Only a validator that the server gave for the partial file's first bytes:
                // without one, the tail's check is all there is.
                if (validSize != 0)
                    Http.IfRange = StoredValidator(partial);
                Http.ContentRangeEnd = std::to_string(tracker.FBytesTotal);
                Http.OnHeaderEnd = nullptr;
                Http.ContentRangeBegin = std::to_string(validSize);
                tracker.FBytesStart = validSize;
                OpenLocalFile(file, partial, validSize);
            }
        } else {
            OpenLocalFile(file, partial, 0);
        }
        if (whole.empty()) {
            Http.OnDocData = [&tracker](TObject* Sender, const char* Buffer, size_t Len) {
                tracker.DownloadProgress(Sender, Buffer, Len);
            };
            Http.RcvdStream = &file;
            // Kept before the first byte is written: a resume after a crash asks for the
            // rest only of the file those bytes belong to.
            // A fresh start too: a validator of earlier bytes never stays beside new ones.
            const auto keepValidator = [&] {
                KeepValidator(partial, AnswerValidator(Http.RcvdHeader()));
            };
            GetInto(Http, file, tracker, Resume ? std::optional<int64_t>(validSize) : std::nullopt,
                    keepValidator);
            if (!file.Close())
                throw std::runtime_error(Format("Cannot write %s", partial));
            whole = partial;
        }
        if (whole == partial) {
            KeepValidator(partial, {});
            PlaceDownload(partial, LocalFile);
            placed = true;
        }
        tracker.FResult = FileExists(LocalFile);
    } catch (...) {
        failure = std::current_exception();
    }
    tracker.DownloadEnd(&Http);
    file.Close();
    // A partial file is kept for a resume, with its bytes; one without is of no use. Once
    // renamed into place, the name may already be another run's new partial file.
    if (hold.Held() && !placed && (!failure || FileSizeOf(partial) <= 0))
        RemovePartialDownload(partial);
    hold.Release();
    Http.IfRange.clear();
    Http.RcvdStream = nullptr;
    Http.OnHeaderEnd = nullptr;
    Http.OnDocData = nullptr;
    if (!failure) {
        if (tracker.FResult)
            return {};
        return Fail(EFailure::LocalFile,
                    Format("Download of %s left no %s", UrlWithoutLogin(URL), LocalFile));
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        TFailure why = DownloadFailure(Http, URL, error);
        WriteLog(why.Reason);
        tracker.DownloadException(&Http, error);
        return why;
    } catch (...) {
        WriteLog(Format("Download of %s failed", UrlWithoutLogin(URL)));
    }
    return Fail(EFailure::LocalFile, Format("Download of %s failed", UrlWithoutLogin(URL)));
}

TStatus DownloadFile(THttpClient& Http, const TConnectionSettings& Connection,
                     const std::string& URL, const std::string& LocalFile,
                     const TOnProgressEvent& OnProgress, const TOnEndEvent& OnEnd, bool Resume) {
    std::vector<TOnProgressEvent> progressList;
    std::vector<TOnEndEvent> endList;
    if (OnProgress)
        progressList.push_back(OnProgress);
    if (OnEnd)
        endList.push_back(OnEnd);
    return DownloadFileWithLists(Http, Connection, URL, LocalFile, &progressList, &endList, Resume);
}

} // namespace pelto
