#include "update/DownloadFile.h"

#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "update/ConnectionSettings.h"
#include "update/DownloadDummy.h"
#include "update/IsFileComplete.h"
#include "update/http/HttpClient.h"
#include "update/http/Url.h"

#include <stdexcept>

namespace pelto {
namespace {

// Decides, at the final answer to a resuming GET, where its body belongs. Bytes are only
// ever written at the offset the answer says they start at.
class TResumePlacement {
  public:
    TResumePlacement(THttpClient& Http, TFileStream& File, TDownloadDummy& Tracker)
        : FHttp(Http), FFile(File), FTracker(Tracker) {}

    int64_t Expected = 0; // where the local file continues
    bool Restart = false; // the answer does not fit: fetch everything again

    void Check() {
        const int status = FHttp.StatusCode();
        if (status == 206 && FHttp.ContentRangeBegin != std::to_string(Expected)) {
            Restart = true;
            FHttp.Abort();
        } else if (status == 200 && Expected != 0) {
            // The whole resource comes: it replaces the local bytes.
            WriteLog("Range ignored by the server, downloading from the start");
            if (!FFile.Seek(0, true))
                throw std::runtime_error("Cannot truncate the local file");
            FTracker.FBytesStart = 0;
            Expected = 0;
        }
    }

  private:
    THttpClient& FHttp;
    TFileStream& FFile;
    TDownloadDummy& FTracker;
};

void OpenLocalFile(TFileStream& File, const std::string& LocalFile, int64_t ValidSize) {
    const bool opened = ValidSize != 0
                            ? File.Open(LocalFile, TFileStream::fmOpenWrite) && File.Seek(ValidSize)
                            : File.Open(LocalFile, TFileStream::fmCreate);
    if (!opened)
        throw std::runtime_error(Format("Cannot open %s for writing", LocalFile));
}

// The resuming GET; an answer that does not continue the file starts it again once.
void GetResumed(THttpClient& Http, TFileStream& File, TDownloadDummy& Tracker, int64_t ValidSize) {
    TResumePlacement placement(Http, File, Tracker);
    placement.Expected = ValidSize;
    Http.OnHeaderEnd = [&placement](TObject*) { placement.Check(); };
    for (int attempt = 0; attempt < 2; ++attempt) {
        placement.Restart = false;
        try {
            Http.Get();
        } catch (const EHttpError&) {
            if (!placement.Restart || attempt == 1)
                throw;
        }
        if (!placement.Restart)
            return;
        WriteLog("Range answer does not continue the local file, downloading from the start");
        if (!File.Seek(0, true))
            throw std::runtime_error("Cannot truncate the local file");
        Tracker.FBytesStart = 0;
        Tracker.FBytesDownloaded = 0;
        placement.Expected = 0;
        Http.ContentRangeBegin.clear();
        Http.ContentRangeEnd.clear();
    }
    throw EHttpError("The server does not answer ranges consistently");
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
            if (Resume)
                GetResumed(Http, file, tracker, validSize);
            else
                Http.Get();
            if (!file.Close())
                throw std::runtime_error(Format("Cannot write %s", LocalFile));
            tracker.FResult = FileExists(LocalFile);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    tracker.DownloadEnd(&Http);
    file.Close();
    Http.RcvdStream = nullptr;
    Http.OnHeaderEnd = nullptr;
    Http.OnDocData = nullptr;
    if (!failure)
        return tracker.FResult;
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
