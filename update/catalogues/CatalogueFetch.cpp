#include "update/catalogues/CatalogueFetch.h"

#include "foundation/Format.h"
#include "foundation/Log.h"
#include "net/ConnectionSettings.h"
#include "net/ServerConfig.h"
#include "net/http/HttpClient.h"
#include "net/http/Url.h"
#include "update/download/WebPage.h"

#include <algorithm>

namespace pelto {
namespace {

using Clock = std::chrono::steady_clock;

thread_local TCatalogueCancel* threadCancel = nullptr;
thread_local std::optional<Clock::time_point> threadDeadline;

// Keeps Client attached to the thread's cancel for the length of one request.
class TAttachment {
  public:
    explicit TAttachment(THttpClient& Client) : FCancel(threadCancel) {
        if (FCancel)
            FCancel->Attach(&Client);
    }
    ~TAttachment() {
        if (FCancel)
            FCancel->Detach();
    }
    TAttachment(const TAttachment&) = delete;
    TAttachment& operator=(const TAttachment&) = delete;

  private:
    TCatalogueCancel* FCancel;
};

} // namespace

void TCatalogueCancel::Cancel() noexcept {
    FCancelled.store(true);
    // The flag ends a request that has not started yet; Abort wakes one that waits.
    std::lock_guard guard(FLock);
    if (FClient)
        FClient->Abort();
}

void TCatalogueCancel::Attach(THttpClient* Client) {
    std::lock_guard guard(FLock);
    Client->StopFlag = &FCancelled;
    FClient = Client;
}

void TCatalogueCancel::Detach() {
    std::lock_guard guard(FLock);
    FClient = nullptr;
}

TCatalogueDeadline::TCatalogueDeadline(std::chrono::milliseconds Limit) : FOuter(threadDeadline) {
    const Clock::time_point deadline = Clock::now() + Limit;
    threadDeadline = FOuter ? std::min(*FOuter, deadline) : deadline;
}

TCatalogueDeadline::~TCatalogueDeadline() {
    threadDeadline = FOuter;
}

void SetCatalogueCancel(TCatalogueCancel* Cancel) {
    threadCancel = Cancel;
}

bool FetchCatalogue(const std::string& URL, std::string& Body, TCatalogueAnswer Answer) {
    Body.clear();
    std::chrono::milliseconds limit = std::chrono::seconds(GetServerConfig().RefreshLimit);
    if (threadDeadline) {
        limit = std::chrono::ceil<std::chrono::milliseconds>(*threadDeadline - Clock::now());
        if (limit.count() <= 0) {
            WriteLog(Format("Fetch of %s not started: the catalogue refresh is out of time",
                            UrlWithoutLogin(URL)));
            return false;
        }
    }
    try {
        THttpClient http;
        TAttachment attachment(http);
        ApplyConnectionSettings(http);
        TMemoryStream stream(CatalogueSizeLimit);
        http.URL = URL;
        http.TotalTimeout = limit;
        http.RcvdStream = &stream;
        http.Get();
        // The client hands a login's demand (401, 407) back as it came: its page is no file.
        if (http.StatusCode() < 200 || http.StatusCode() > 299) {
            WriteLog(Format("Fetch of %s failed: HTTP status %d",
                            UrlWithoutLogin(http.ResponseURL()), http.StatusCode()));
            return false;
        }
        if (Answer == caTextFile && IsWebPageAnswer(http.RcvdHeader(), stream.Data())) {
            WriteLog(Format("Fetch of %s failed: the answer is a web page, not the file (HTTP "
                            "status %d)",
                            UrlWithoutLogin(http.ResponseURL()), http.StatusCode()));
            return false;
        }
        Body = stream.Data();
        return true;
    } catch (const std::exception& error) {
        WriteLog(Format("Fetch of %s failed: %s", UrlWithoutLogin(URL), error.what()));
    }
    return false;
}

} // namespace pelto
