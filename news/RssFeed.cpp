#include "news/RssFeed.h"

#include "foundation/ApplicationException.h"
#include "foundation/Dispatcher.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "net/FetchText.h"
#include "net/ServerConfig.h"
#include "news/RssParse.h"

#include <optional>
#include <thread>

namespace pelto {
namespace {

// One GET of the feed; nothing when it failed or the body passed the limit.
std::optional<std::string> FetchOnce(const TTextRequest& Attempt) {
    TResult<TFetchedText> answer = FetchText(Attempt);
    if (!answer) {
        WriteLog(Format("News feed not fetched: %s", answer.Reason()));
        return std::nullopt;
    }
    return std::move(answer.Value().Body);
}

void FetchAndDeliver(const std::shared_ptr<TRssRequest>& Request, const TTextRequest& Attempt,
                     std::chrono::milliseconds AttemptDelay) {
    std::optional<std::string> body;
    for (int attempt = 0; attempt < RssAttempts && !body && !Request->Forgotten(); ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(AttemptDelay);
        body = FetchOnce(Attempt);
    }
    if (!body)
        return;
    // Parsed here rather than on the user-interface thread, so that a large feed never
    // holds up the windows.
    const std::optional<TRssItems> items = ParseRssFeed(*body);
    // Looked at last: an owner that has gone took the hand-over's loop with it.
    if (items && !Request->Forgotten())
        Synchronize([&] { Request->Deliver(*items); });
}

} // namespace

void TRssRequest::Forget() {
    std::lock_guard guard(FLock);
    FCallback = nullptr;
}

bool TRssRequest::Forgotten() const {
    std::lock_guard guard(FLock);
    return !FCallback;
}

void TRssRequest::Deliver(const TRssItems& Items) {
    // Without a dispatcher the hand-over runs here on the worker: the user-interface
    // thread's loop is gone, and with it whoever waited.
    const IDispatcher* dispatcher = GetDispatcher();
    if (!dispatcher || !dispatcher->IsDispatcherThread())
        return;
    TRssCallback callback;
    {
        std::lock_guard guard(FLock);
        callback = FCallback;
    }
    if (callback)
        callback(nullptr, Items);
}

std::string RssFeedUrl() {
    return GetServerConfig().Web + "/feed/";
}

std::shared_ptr<TRssRequest> GetRSSFeed(const std::string& URL, TRssCallback ARssCallback,
                                        std::chrono::milliseconds AttemptDelay,
                                        std::chrono::milliseconds AttemptLimit) {
    auto request = std::make_shared<TRssRequest>(std::move(ARssCallback));
    try {
        // How servers are reached is read here, once for every attempt.
        TTextRequest attempt{URL, AttemptLimit, RssSizeLimit,
                             ConnectionSettingsFor(GetServerConfig()), nullptr};
        std::thread([request, attempt = std::move(attempt), AttemptDelay] {
            try {
                FetchAndDeliver(request, attempt, AttemptDelay);
            } catch (...) {
                // The news are a courtesy: a failure anywhere shows none.
                WriteLog(
                    Format("News feed not shown: %s", ExceptionMessage(std::current_exception())));
            }
            request->SetDone();
        }).detach();
    } catch (const std::exception& error) {
        WriteLog(Format("News feed not fetched: %s", error.what()));
        request->SetDone(); // no thread: no news
    }
    return request;
}

} // namespace pelto
