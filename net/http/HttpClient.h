#pragma once

#include "foundation/Object.h"
#include "foundation/Result.h"
#include "net/CurlTransfer.h"
#include "net/http/ReceiveStream.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelto {

// A request that failed: no connection, a refused status, silence, an abort, a refused body.
// Code says which of these, for a caller that acts on it.
class EHttpError : public std::runtime_error {
  public:
    explicit EHttpError(const std::string& Reason, EFailure Code = EFailure::Network)
        : std::runtime_error(Reason), FCode(Code) {}
    EFailure Code() const { return FCode; }

  private:
    EFailure FCode;
};

struct TRecordedHeader;

using TDocDataEvent = std::function<void(TObject* Sender, const char* Buffer, size_t Len)>;

// The HTTP client of one thread: synchronous HEAD and GET on libcurl. Only Abort and
// IsRequestInProgress may be called from another thread.
//
// libcurl's callbacks only record what arrives; the handlers and the receive stream are
// served from the request loop, in the order the data came in.
class THttpClient : public TObject {
  public:
    THttpClient();
    ~THttpClient() override;
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    std::string URL;
    std::string ProxyHost; // empty: no proxy
    std::string ProxyPort;
    std::string NoProxy;       // hosts that bypass the proxy, comma-separated
    std::string ProxyUser;     // empty: the proxy asks for no login
    std::string ProxyPassword; // a secret: never logged
    std::string CaFile;        // PEM certificates that https servers are verified against; empty:
                               // the system's
    // When either is set, the next request asks for "bytes=<begin>-<end>"; both are emptied
    // when it is sent and refilled from a response's Content-Range.
    std::string ContentRangeBegin;
    std::string ContentRangeEnd;
    // With a range: the next request carries "If-Range: <IfRange>", so that a server whose
    // file has changed answers with the whole new file instead of a part of it. Emptied
    // when sent, like the range.
    std::string IfRange;

    TNotifyEvent OnHeaderEnd; // every response, redirects included
    TDocDataEvent OnDocData;  // every block of body data, before the receive stream
    IReceiveStream* RcvdStream = nullptr;

    // Set by another thread to end this client's requests as aborted, also one that has
    // not yet started (Abort only reaches the one in progress).
    const std::atomic<bool>* StopFlag = nullptr;

    std::chrono::milliseconds IdleTimeout{30000};
    // Longest a whole request may take, however steadily its data arrives; zero: no limit.
    std::chrono::milliseconds TotalTimeout{0};
    // A request whose rate stays below LowSpeedLimit bytes per second for LowSpeedTime
    // fails; zero: no floor.
    long LowSpeedLimit = 0;
    std::chrono::seconds LowSpeedTime{0};
    long MaxRedirects = 5;

    // Both block until the response is complete; they throw EHttpError on failure.
    void Head();
    void Get();

    // From OnHeaderEnd or OnDocData only: the request fails with Reason as soon as the
    // handler returns, before another byte reaches the receive stream.
    void Refuse(const std::string& Reason);

    // Ends the request in progress with an error; does nothing when none runs.
    void Abort() noexcept;
    bool IsRequestInProgress() const noexcept { return FInProgress.load(); }

    // The response being reported (inside OnHeaderEnd and OnDocData) or the last one.
    const std::vector<std::string>& RcvdHeader() const { return FRcvdHeader; }
    int StatusCode() const { return FStatusCode; }
    // The address that gave this response (the request URL, or a redirect target).
    const std::string& ResponseURL() const { return FResponseURL; }

    struct TRecorder; // what libcurl's callbacks fill in

  private:
    void Perform(bool HeadOnly);
    void Configure(bool HeadOnly);
    void RunTransfer();
    bool Deliver();
    bool StopRequested() const;
    void TakeResponse(TRecordedHeader& Header);

    TCurlTransfer FTransfer;
    void* FEasy = nullptr; // CURL*
    std::unique_ptr<TRecorder> FRecorder;
    std::string FRange;
    std::string FIfRange;
    void* FHeaders = nullptr;           // curl_slist* of the request in progress
    std::array<char, 256> FErrorText{}; // libcurl's own words for a failure (CURL_ERROR_SIZE)
    std::string FFailure;
    EFailure FFailureCode = EFailure::Network;
    std::string FRefusal;

    std::vector<std::string> FRcvdHeader;
    int FStatusCode = 0;
    std::string FResponseURL;

    mutable std::mutex FAbortLock;
    std::atomic<bool> FInProgress{false};
    std::atomic<bool> FAbortRequested{false};
};

} // namespace pelto
