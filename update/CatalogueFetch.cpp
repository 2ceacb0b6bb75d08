/*
 * Fetches a catalogue into memory with a client made for that one request, under a size limit and
 * a total time limit. A thread may install a TCatalogueCancel; TAttachment then ties it to the
 * client for the length of the request, so that another thread can end it.
 */
#include "update/CatalogueFetch.h"

#include "foundation/Format.h"
#include "foundation/Log.h"
#include "update/ConnectionSettings.h"
#include "update/http/HttpClient.h"
#include "update/http/Url.h"

namespace pelto {
namespace {

// Not owned: the installed object must outlive the thread's fetches or be replaced by nullptr
// first.
thread_local TCatalogueCancel* threadCancel = nullptr;
std::atomic<int64_t> timeLimitMs{CatalogueTimeLimit.count()};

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
    // Detach takes the same lock, so the client cannot be destroyed while Abort runs on it.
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

void SetCatalogueTimeLimit(std::chrono::milliseconds Limit) {
    timeLimitMs.store(Limit.count());
}

void SetCatalogueCancel(TCatalogueCancel* Cancel) {
    threadCancel = Cancel;
}

bool FetchCatalogue(const std::string& URL, std::string& Body) {
    Body.clear();
    try {
        THttpClient http;
        // Declared after http and so destroyed before it: the client is detached while it still
        // exists.
        TAttachment attachment(http);
        ApplyConnectionSettings(http);
        TMemoryStream stream(CatalogueSizeLimit);
        http.URL = URL;
        http.TotalTimeout = std::chrono::milliseconds(timeLimitMs.load());
        http.RcvdStream = &stream;
        http.Get();
        // Reached only when Get did not raise, so a failed fetch leaves Body empty.
        Body = stream.Data();
        return true;
    } catch (const std::exception& error) {
        WriteLog(Format("Fetch of %s failed: %s", UrlWithoutLogin(URL), error.what()));
    }
    return false;
}

} // namespace pelto
