#include "update/download/DownloadAnswer.h"

#include "foundation/Format.h"
#include "foundation/Log.h"
#include "net/http/HttpClient.h"
#include "net/http/ResponseHeader.h"
#include "net/http/Url.h"
#include "update/download/DownloadDummy.h"
#include "update/download/WebPage.h"

#include <algorithm>
#include <stdexcept>

namespace pelto {

namespace {

constexpr const char* WebPageRefusal = "The answer is a web page, not the file";

} // namespace

void TDownloadAnswer::Reset() {
    Restart = false;
    FAccepted = false;
    FRefused = false;
    FEnd = -1;
    FBodyStart.clear();
    FBodyJudged = false;
}

void TDownloadAnswer::Refuse(const char* Why) {
    FAccepted = false;
    FRefused = true;
    FHttp.Refuse(Format("%s (HTTP status %d, %s)", Why, FHttp.StatusCode(),
                        UrlWithoutLogin(FHttp.ResponseURL())));
}

void TDownloadAnswer::Check() {
    FAccepted = false;
    FEnd = -1;
    FBodyStart.clear();
    FBodyJudged = false;
    const int status = FHttp.StatusCode();
    const std::vector<std::string>& header = FHttp.RcvdHeader();
    if (status >= 300 && status < 400 && status != 304 && HasLocation(header))
        return; // the client follows it; only the answer at its end counts
    // The client asks again with the configured login; only a final 407 fails, in Verify.
    if (status == 407 && !FHttp.ProxyUser.empty())
        return;
    if ((status == 200 || status == 206) && DeclaresWebPage(header)) {
        Refuse(WebPageRefusal);
    } else if (status == 200) {
        if (RangeStart.value_or(0) != 0) {
            // The whole resource comes: it replaces the local bytes.
            WriteLog("Range ignored by the server, downloading from the start");
            if (!FFile.Seek(0, true))
                throw std::runtime_error("Cannot truncate the local file");
            FTracker.FBytesStart = 0;
        }
        RangeStart.reset();
        FEnd = FindContentLength(header).value_or(-1);
        FAccepted = true;
    } else if (status == 206) {
        const auto range = FindContentRange(header);
        if (!RangeStart) {
            Refuse("Partial answer to a request without a range");
        } else if (!range || range->First != *RangeStart) {
            Restart = true;
            Refuse("Range answer does not continue the local file");
        } else {
            FEnd = range->Total >= 0 ? range->Total : range->Last + 1;
            FAccepted = true;
        }
    } else {
        Refuse("Not a file");
    }
}

void TDownloadAnswer::CheckBody(const char* Buffer, size_t Len) {
    if (!FAccepted || FBodyJudged)
        return;
    FBodyStart.append(Buffer, std::min(Len, BodySniffLength - FBodyStart.size()));
    switch (SniffBody(FBodyStart)) {
    case bkWebPage:
        Refuse(WebPageRefusal);
        break;
    case bkFile:
        FBodyJudged = true;
        FBodyStart.clear();
        break;
    case bkUndecided:
        break;
    }
}

void TDownloadAnswer::Verify() const {
    if (!FAccepted)
        throw EHttpError(Format("No file in the answer (HTTP status %d, %s)", FHttp.StatusCode(),
                                UrlWithoutLogin(FHttp.URL)));
    if (FEnd >= 0 && FFile.Position() != FEnd)
        throw EHttpError(Format("The file ends at %d of %d bytes (%s)", FFile.Position(), FEnd,
                                UrlWithoutLogin(FHttp.ResponseURL())));
}

void CheckFileHead(const THttpClient& Http) {
    const int status = Http.StatusCode();
    if (status < 200 || status > 299)
        throw EHttpError(Format("No file in the answer (HTTP status %d, %s)", status,
                                UrlWithoutLogin(Http.ResponseURL())));
    if (DeclaresWebPage(Http.RcvdHeader()))
        throw EHttpError(Format("%s (HTTP status %d, %s)", WebPageRefusal, status,
                                UrlWithoutLogin(Http.ResponseURL())));
}

} // namespace pelto
