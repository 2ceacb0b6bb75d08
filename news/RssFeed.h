#pragma once

#include "foundation/Object.h"
#include "news/RssItem.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace pelto {

// Largest feed body accepted; a longer one fails the attempt.
constexpr size_t RssSizeLimit = size_t{4} * 1024 * 1024;
constexpr int RssAttempts = 3;
constexpr std::chrono::milliseconds RssAttemptDelay{5000};
// Longest one attempt may take in all: a server that drips its feed must not keep the
// worker for ever.
constexpr std::chrono::milliseconds RssAttemptLimit{60000};

// Called on the user-interface thread with no sender; the items live for the call only.
using TRssCallback = std::function<void(TObject* Sender, const TRssItems& RssItems)>;

// The link between a feed fetch and whoever waits for its items. The worker that fetches
// is never waited for, so the waiting side cuts the link when it goes away.
class TRssRequest {
  public:
    explicit TRssRequest(TRssCallback Callback) : FCallback(std::move(Callback)) {}

    // On the user-interface thread: the callback is not called from now on.
    void Forget();
    // Whether the worker has ended (tests).
    bool Done() const { return FDone.load(); }

    // The worker's side.
    bool Forgotten() const;
    void Deliver(const TRssItems& Items);
    void SetDone() { FDone.store(true); }

  private:
    mutable std::mutex FLock;
    TRssCallback FCallback;
    std::atomic<bool> FDone{false};
};

// "/feed/" on the configured web server.
std::string RssFeedUrl();

// Fetches the feed at URL on a worker thread of its own and returns at once: up to
// RssAttempts requests, AttemptDelay apart and AttemptLimit long at most, through the
// configured proxy and certificate authorities. When one succeeds and its body is XML, ARssCallback
// gets the items on the user-interface thread (through the dispatcher), unless the request was
// forgotten first. Every failure is silent: nothing is called.
std::shared_ptr<TRssRequest> GetRSSFeed(const std::string& URL, TRssCallback ARssCallback,
                                        std::chrono::milliseconds AttemptDelay = RssAttemptDelay,
                                        std::chrono::milliseconds AttemptLimit = RssAttemptLimit);

} // namespace pelto
