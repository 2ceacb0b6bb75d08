#include "update/DownloadFile.h"

#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "update/ConnectionSettings.h"
#include "update/DownloadAnswer.h"
#include "update/DownloadDummy.h"
#include "update/IsFileComplete.h"
#include "update/http/HttpClient.h"
#include "update/http/ResponseHeader.h"
#include "update/http/Url.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace pelto {
namespace {

void OpenLocalFile(TFileStream& File, const std::string& LocalFile, int64_t ValidSize) {
    const bool opened = ValidSize != 0
                            ? File.Open(LocalFile, TFileStream::fmOpenWrite) && File.Seek(ValidSize)
                            : File.Open(LocalFile, TFileStream::fmCreate);
    if (!opened)
        throw std::runtime_error(Format("Cannot open %s for writing", LocalFile));
}

// A partial file carries the Last-Modified of the answer its bytes came from as its
// modification time, so that a later resume can ask the server (If-Range) to continue it
// only if the file online is still that one: its tail alone cannot show a change further up.
std::optional<std::time_t> ModifiedTime(const std::string& LocalFile) {
    struct stat st {};
    if (::stat(LocalFile.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mtim.tv_sec;
}

void SetModifiedTime(const std::string& LocalFile, std::time_t Time) {
    const timespec times[2] = {{0, UTIME_OMIT}, {Time, 0}};
    if (::utimensat(AT_FDCWD, LocalFile.c_str(), times, 0) != 0)
        WriteLog(Format("Cannot set the modification time of %s", LocalFile));
}

// One GET into the local file that only an accepted answer may fill. A resuming GET that
// is answered from elsewhere starts the file again once, without a range. LastModified
// receives that of the answer that wrote the file, if it names one.
void GetInto(THttpClient& Http, TFileStream& File, TDownloadDummy& Tracker,
             std::optional<int64_t> RangeStart, std::optional<std::time_t>& LastModified) {
    TDownloadAnswer answer(Http, File, Tracker);
    Http.OnHeaderEnd = [&answer, &Http, &LastModified,
                        tracked = Http.OnHeaderEnd](TObject* Sender) {
        if (tracked)
            tracked(Sender);
        answer.Check();
        LastModified.reset();
        if (answer.Accepted())
            LastModified = FindLastModified(Http.RcvdHeader());
    };
    Http.OnDocData = [&answer, &LastModified,
                      tracked = Http.OnDocData](TObject* Sender, const char* Buffer, size_t Len) {
        answer.CheckBody(Buffer, Len);
        if (answer.Refused())
            LastModified.reset();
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

// A failed download leaves no empty file behind that a later step could take for the
// downloaded one; the bytes of a genuine partial answer stay for a resume.
void RemoveIfEmpty(const std::string& LocalFile) {
    std::error_code error;
    if (FileSizeOf(LocalFile) == 0)
        std::filesystem::remove(LocalFile, error);
}

} // namespace

bool DownloadFileWithLists(THttpClient& Http, const std::string& URL, const std::string& LocalFile,
                           std::vector<TOnProgressEvent>* ProgressList,
                           std::vector<TOnEndEvent>* EndList, bool Resume) {
    TDownloadDummy tracker;
    tracker.OnProgressList = ProgressList;
    tracker.OnEndList = EndList;
    tracker.FResult = false;
    TFileStream file;
    std::optional<std::time_t> lastModified;
    std::exception_ptr failure;
    try {
        ApplyConnectionSettings(Http);
        Http.URL = URL;
        Http.ContentRangeBegin.clear();
        Http.ContentRangeEnd.clear();
        Http.OnHeaderEnd = [&tracker](TObject* Sender) { tracker.DownloadStart(Sender); };
        bool complete = false;
        int64_t validSize = 0;
        if (Resume) {
            complete = IsFileComplete(Http, URL, LocalFile, validSize, ResumeBlockCount);
            if (!complete) {
                Http.OnHeaderEnd = [&tracker](TObject* Sender) { tracker.DownloadStart(Sender); };
                Http.ContentRangeBegin.clear();
                Http.ContentRangeEnd.clear();
                Http.RcvdStream = nullptr;
                Http.Head();
                CheckFileHead(Http);
                // A server that names no Last-Modified gets no If-Range: the tail's check
                // is all there is.
                const std::optional<std::time_t> local = ModifiedTime(LocalFile);
                if (validSize != 0 && local && FindLastModified(Http.RcvdHeader()))
                    Http.IfRange = HttpDate(*local);
                Http.ContentRangeEnd = std::to_string(tracker.FBytesTotal);
                Http.OnHeaderEnd = nullptr;
                Http.ContentRangeBegin = std::to_string(validSize);
                tracker.FBytesStart = validSize;
                OpenLocalFile(file, LocalFile, validSize);
            }
        } else {
            OpenLocalFile(file, LocalFile, 0);
        }
        if (complete) {
            tracker.FResult = true;
        } else {
            Http.OnDocData = [&tracker](TObject* Sender, const char* Buffer, size_t Len) {
                tracker.DownloadProgress(Sender, Buffer, Len);
            };
            Http.RcvdStream = &file;
            GetInto(Http, file, tracker, Resume ? std::optional<int64_t>(validSize) : std::nullopt,
                    lastModified);
            if (!file.Close())
                throw std::runtime_error(Format("Cannot write %s", LocalFile));
            tracker.FResult = FileExists(LocalFile);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    tracker.DownloadEnd(&Http);
    file.Close();
    if (Resume && lastModified && FileExists(LocalFile))
        SetModifiedTime(LocalFile, *lastModified);
    Http.IfRange.clear();
    Http.RcvdStream = nullptr;
    Http.OnHeaderEnd = nullptr;
    Http.OnDocData = nullptr;
    if (!failure)
        return tracker.FResult;
    RemoveIfEmpty(LocalFile);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        WriteLog(Format("Download of %s failed: %s", UrlWithoutLogin(URL), error.what()));
        tracker.DownloadException(&Http, error);
    } catch (...) {
        WriteLog(Format("Download of %s failed", UrlWithoutLogin(URL)));
    }
    return false;
}

bool DownloadFile(THttpClient& Http, const std::string& URL, const std::string& LocalFile,
                  const TOnProgressEvent& OnProgress, const TOnEndEvent& OnEnd, bool Resume) {
    std::vector<TOnProgressEvent> progressList;
    std::vector<TOnEndEvent> endList;
    if (OnProgress)
        progressList.push_back(OnProgress);
    if (OnEnd)
        endList.push_back(OnEnd);
    return DownloadFileWithLists(Http, URL, LocalFile, &progressList, &endList, Resume);
}

} // namespace pelto
