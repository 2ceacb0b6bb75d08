/*
 * Carries out HTTP requests on one reusable libcurl handle and reports a failed one as EHttpError.
 * While FTransfer runs the loop, libcurl's callbacks only record header blocks and body bytes;
 * after each round Deliver plays the records in arrival order to OnHeaderEnd, OnDocData and
 * RcvdStream, where a refusal or a failed write ends the request. Perform clears the state of the
 * previous request, Configure sets every option again, and RunTransfer turns the way the loop
 * ended into a return or an exception. Abort works from another thread, through a flag and a wake
 * of the loop.
 */
#include "net/http/HttpClient.h"

#include "foundation/Format.h"
#include "net/http/ResponseHeader.h"
#include "net/http/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>

namespace pelto {

// One complete header block of a response.
struct TRecordedHeader {
    std::vector<std::string> Lines;
    int Status = 0;
    std::string Url;
};

namespace {

// A header block or a run of body bytes, kept in arrival order.
struct TRecord {
    bool IsHeader = false;
    TRecordedHeader Header;
    std::string Data;
};

// Guards against a server that never ends its header.
constexpr size_t MaxHeaderBytes = size_t{256} * 1024;
// Body bytes held before the transfer pauses until they are delivered; keeps the buffers
// small and reused.
constexpr size_t MaxPendingBytes = size_t{1024} * 1024;

// Reads up to three digits after the first blank: "HTTP/1.1 200 OK" goes through 2 and 20 to 200.
// A line without a blank, or with anything but digits there, gives 0, which OnHeader drops because
// it is below 200.
int ParseStatus(const std::string& StatusLine) {
    const size_t blank = StatusLine.find(' ');
    if (blank == std::string::npos)
        return 0;
    int status = 0;
    for (size_t i = blank + 1; i < StatusLine.size() && i < blank + 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(StatusLine[i])))
            return 0;
        status = status * 10 + (StatusLine[i] - '0');
    }
    return status;
}

static_assert(CURL_ERROR_SIZE <= 256, "the error text buffer is too small");

} // namespace

// What the callbacks leave for Deliver. Both sides run on the thread that is inside FTransfer.Run,
// so none of this needs a lock.
struct THttpClient::TRecorder {
    CURL* Easy = nullptr;
    std::vector<std::string> Lines;
    // Counts the current block only; the blank line that ends a block sets it back to 0.
    size_t HeaderBytes = 0;
    std::deque<TRecord> Records;
    bool Traffic = false; // anything arrived since the loop last looked
    // Body bytes recorded but not yet delivered. OnData adds to it and Deliver subtracts, so both
    // must count the same bytes.
    size_t PendingBytes = 0;
    bool Paused = false;
    std::string Spare; // a delivered buffer, kept for its capacity

    // Receives one header line per call. Returning anything but the length given makes libcurl
    // fail the transfer, which is how the size limit takes effect.
    static size_t OnHeader(char* Buffer, size_t Size, size_t Count, void* User) {
        auto* self = static_cast<TRecorder*>(User);
        const size_t length = Size * Count;
        self->Traffic = true;
        self->HeaderBytes += length;
        if (self->HeaderBytes > MaxHeaderBytes)
            return 0;
        std::string line(Buffer, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty()) {
            self->Lines.push_back(std::move(line));
            return length;
        }
        // A blank line ends a block. Informational answers and trailers are not responses.
        if (!self->Lines.empty() && self->Lines.front().rfind("HTTP/", 0) == 0) {
            TRecord record;
            record.IsHeader = true;
            record.Header.Status = ParseStatus(self->Lines.front());
            // A 100 or 103 block is dropped here and its lines cleared below, so handlers see only
            // final answers and redirects.
            if (record.Header.Status >= 200) {
                char* url = nullptr;
                // Asked for now because the effective address changes with each redirect; by the
                // time of delivery it could belong to a later answer.
                if (curl_easy_getinfo(self->Easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
                    record.Header.Url = url;
                record.Header.Lines = std::move(self->Lines);
                self->Records.push_back(std::move(record));
            }
        }
        self->Lines.clear();
        self->HeaderBytes = 0;
        return length;
    }

    static size_t OnData(char* Buffer, size_t Size, size_t Count, void* User) {
        auto* self = static_cast<TRecorder*>(User);
        const size_t length = Size * Count;
        // The check comes before the append, so the limit can be passed by one chunk: with
        // 1,048,000 bytes pending, 16,384 more are still taken, and the next call pauses.
        if (self->PendingBytes >= MaxPendingBytes) {
            self->Paused = true;
            return CURL_WRITEFUNC_PAUSE; // libcurl offers the same bytes again later
        }
        self->Traffic = true;
        // Successive chunks join one record until a header comes between them, so a handler gets
        // few large pieces instead of many small ones.
        if (self->Records.empty() || self->Records.back().IsHeader) {
            self->Records.emplace_back();
            // Takes over the buffer of a record already delivered; clear drops any old content but
            // normally keeps the allocated memory.
            self->Records.back().Data = std::move(self->Spare);
            self->Records.back().Data.clear();
        }
        self->Records.back().Data.append(Buffer, length);
        self->PendingBytes += length;
        return length;
    }
};

THttpClient::THttpClient() : FRecorder(std::make_unique<TRecorder>()) {
    // The transfer loop, made first, has set libcurl up.
    FEasy = curl_easy_init();
    // OnHeader needs the handle to ask for the effective address. If it could not be created it is
    // null here, and Perform throws before using it.
    FRecorder->Easy = static_cast<CURL*>(FEasy);
}

THttpClient::~THttpClient() {
    // The handle goes before the header list, because libcurl only points to the list and does not
    // own it.
    if (FEasy)
        curl_easy_cleanup(static_cast<CURL*>(FEasy));
    curl_slist_free_all(static_cast<curl_slist*>(FHeaders));
}

void THttpClient::Head() {
    Perform(true);
}

void THttpClient::Get() {
    Perform(false);
}

void THttpClient::Refuse(const std::string& Reason) {
    // A non-empty text is what marks a refusal for Deliver, so an empty reason has to be replaced.
    // Perform clears it, so a refusal counts only when made during a request, from one of its
    // handlers.
    FRefusal = Reason.empty() ? "Answer refused" : Reason;
}

void THttpClient::Abort() noexcept {
    std::lock_guard guard(FAbortLock);
    // Without a running request there is nothing to end, and a flag left behind must not stop the
    // next one. The lock keeps the request from starting or finishing between this test and the
    // wake.
    if (!FInProgress.load())
        return;
    // Set before the wake, so that the woken loop already finds it when it asks StopRequested.
    FAbortRequested.store(true);
    FTransfer.Wake();
}

bool THttpClient::StopRequested() const {
    // The two differ in reach: FAbortRequested is cleared around each request, while StopFlag
    // belongs to the caller and, once set, also ends every later request that uses it.
    return FAbortRequested.load() || (StopFlag && StopFlag->load());
}

void THttpClient::Perform(bool HeadOnly) {
    if (!FEasy || !FTransfer.Valid())
        throw EHttpError("HTTP client could not be created");
    {
        std::lock_guard guard(FAbortLock);
        FAbortRequested.store(false);
        FInProgress.store(true);
    }
    // Runs on every way out, exceptions included, so that Abort finds no request in progress once
    // Perform has been left.
    struct TInProgressReset {
        THttpClient& Client;
        ~TInProgressReset() {
            std::lock_guard guard(Client.FAbortLock);
            Client.FInProgress.store(false);
            Client.FAbortRequested.store(false);
        }
    } reset{*this};

    // The range goes out with this request only.
    FRange.clear();
    // Either end may be missing: "0" and "499" give "0-499", "500" alone gives "500-" for the
    // rest, and an end of "500" alone gives "-500", the last 500 bytes.
    if (!ContentRangeBegin.empty() || !ContentRangeEnd.empty())
        FRange = ContentRangeBegin + "-" + ContentRangeEnd;
    // The same fields carry the answer's range back: TakeResponse fills them from a Content-Range
    // header.
    ContentRangeBegin.clear();
    ContentRangeEnd.clear();
    // If-Range has a meaning only together with a range, so without one it is dropped.
    FIfRange = FRange.empty() ? std::string() : IfRange;
    IfRange.clear();

    // A request that failed can leave undelivered records and half a header block behind; they
    // must not show up in this one. Spare is left out on purpose, as it holds only memory to
    // reuse.
    FRecorder->Lines.clear();
    FRecorder->HeaderBytes = 0;
    FRecorder->Records.clear();
    FRecorder->Traffic = false;
    FRecorder->PendingBytes = 0;
    FRecorder->Paused = false;
    FRcvdHeader.clear();
    FStatusCode = 0;
    FResponseURL.clear();
    FFailure.clear();
    FFailureCode = EFailure::Network;
    FRefusal.clear();

    Configure(HeadOnly);
    RunTransfer();
}

void THttpClient::Configure(bool HeadOnly) {
    CURL* easy = static_cast<CURL*>(FEasy);
    // The reset also forgets every option, such as the NOBODY of an earlier Head, so whatever a
    // request needs has to be set below.
    curl_easy_reset(easy); // keeps the open connections
    curl_easy_setopt(easy, CURLOPT_URL, URL.c_str());
    // Only web addresses, also where a redirect points.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    // Keeps libcurl from using signals for its timeouts, which would not suit a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "PeltoUpdater");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
    // Certificates are always verified; a CA file only replaces whom they are checked against.
    if (!CaFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, CaFile.c_str());
    if (HeadOnly)
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_RANGE, FRange.empty() ? nullptr : FRange.c_str());
    // libcurl does not copy the list, so it has to live through the transfer. The previous one can
    // be freed here because the reset above has made the handle forget it.
    curl_slist_free_all(static_cast<curl_slist*>(FHeaders));
    FHeaders = nullptr;
    // A value that could end the header line is never sent.
    if (!FIfRange.empty() && FIfRange.find_first_of("\r\n") == std::string::npos) {
        FHeaders = curl_slist_append(nullptr, ("If-Range: " + FIfRange).c_str());
        if (!FHeaders)
            throw EHttpError("Out of memory for the request's header");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, FHeaders);

    // An explicit empty proxy keeps libcurl from reading the environment on its own.
    curl_easy_setopt(easy, CURLOPT_PROXY, ProxyHost.c_str());
    if (!ProxyHost.empty()) {
        long port = 0;
        // Testing the value before each further digit keeps it from overflowing however long the
        // text is: "655360" stops at its last digit, with 65536 already read. The check after the
        // loop catches a plain "65536", a zero and an empty port.
        for (char c : ProxyPort) {
            if (!std::isdigit(static_cast<unsigned char>(c)) || port > 65535)
                throw EHttpError("Invalid proxy port in the proxy setting");
            port = port * 10 + (c - '0');
        }
        if (port <= 0 || port > 65535)
            throw EHttpError("Invalid proxy port in the proxy setting");
        curl_easy_setopt(easy, CURLOPT_PROXYPORT, port);
        curl_easy_setopt(easy, CURLOPT_NOPROXY, NoProxy.c_str());
        // Without this, a proxy's answer to CONNECT would pass through OnHeader and be recorded
        // like a response of the server.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (!ProxyUser.empty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, ProxyPassword.c_str());
            // The proxy's strongest offered scheme; nothing is sent before it asks.
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
        }
    }

    // Silence after connecting is watched by the request loop.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     std::max<long>(1, static_cast<long>(IdleTimeout.count())));
    // Limits the whole request, redirects included; 0 tells libcurl that there is no limit.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                     TotalTimeout.count() > 0 ? static_cast<long>(TotalTimeout.count()) : 0L);
    if (LowSpeedLimit > 0 && LowSpeedTime.count() > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, LowSpeedLimit);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(LowSpeedTime.count()));
    }

    // Emptied first because libcurl writes here only when it has something to say, and RunTransfer
    // falls back to the code's name when it is empty.
    FErrorText[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, FErrorText.data());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TRecorder::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, FRecorder.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TRecorder::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, FRecorder.get());
}

void THttpClient::RunTransfer() {
    using Clock = TCurlTransfer::TClock;
    const auto idle = std::max<Clock::duration>(IdleTimeout, std::chrono::milliseconds(1));
    auto lastTraffic = Clock::now();
    TCurlTransfer::THooks hooks;
    hooks.Stopped = [this] { return StopRequested(); };
    // Reads lastTraffic anew in each round. Run asks for it after the step, so data from the same
    // round has already moved the deadline: with an idle limit of 30 s, bytes taken at second 10
    // put it at second 40.
    hooks.Until = [&] { return lastTraffic + idle; };
    hooks.Step = [&] {
        // Delivery comes before the resume because it lowers PendingBytes; otherwise OnData would
        // find the buffer still full and pause again.
        if (!Deliver())
            return false;
        if (FRecorder->Paused) {
            // Cleared before the call, as curl_easy_pause may run OnData at once and that may set
            // it again.
            FRecorder->Paused = false;
            curl_easy_pause(static_cast<CURL*>(FEasy), CURLPAUSE_CONT);
        }
        if (FRecorder->Traffic) {
            FRecorder->Traffic = false;
            // The time is taken after delivery, so what the handlers spent on this data does not
            // count as silence of the server.
            lastTraffic = Clock::now();
        }
        return true;
    };
    const TTransferEnd end = FTransfer.Run(FEasy, hooks);
    switch (end.End) {
    case ETransferEnd::NotStarted:
        throw EHttpError("HTTP request could not be started");
    case ETransferEnd::Stopped:
        throw EHttpError("Request aborted", EFailure::Cancelled);
    case ETransferEnd::LoopFailed:
        throw EHttpError("HTTP transfer failed");
    case ETransferEnd::Refused:
        // Deliver has set both fields before it returned false.
        throw EHttpError(FFailure, FFailureCode);
    case ETransferEnd::TimedOut:
        throw EHttpError(Format("No data for %d ms (%s)",
                                std::chrono::duration_cast<std::chrono::milliseconds>(idle).count(),
                                UrlWithoutLogin(URL)),
                         EFailure::TimedOut);
    case ETransferEnd::Done:
        break;
    }
    const auto result = static_cast<CURLcode>(end.Code);
    if (result != CURLE_OK) {
        // Its own words say more ("Operation too slow...") than the code's name.
        const std::string text(FErrorText.data());
        // libcurl uses the same timeout code for connecting, for the total limit and for a rate
        // that stayed too low, so all three become TimedOut.
        throw EHttpError(Format("%s (%s)", text.empty() ? curl_easy_strerror(result) : text,
                                UrlWithoutLogin(URL)),
                         result == CURLE_OPERATION_TIMEDOUT ? EFailure::TimedOut
                                                            : EFailure::Network);
    }
}

// Hands what libcurl recorded to the handlers and the receive stream, in order.
bool THttpClient::Deliver() {
    auto& records = FRecorder->Records;
    while (!records.empty()) {
        // Asked before every record, so a long queue does not hold up a stop.
        if (StopRequested()) {
            FFailure = "Request aborted";
            FFailureCode = EFailure::Cancelled;
            return false;
        }
        TRecord record = std::move(records.front());
        records.pop_front();
        if (record.IsHeader) {
            // Taken over first, so that OnHeaderEnd already sees the status, header lines and
            // address of this answer.
            TakeResponse(record.Header);
            if (OnHeaderEnd)
                OnHeaderEnd(this);
            // Looked at before the status, so a handler's own reason wins over the general "HTTP
            // status" message.
            if (!FRefusal.empty()) {
                FFailure = FRefusal;
                FFailureCode = EFailure::BadData;
                return false;
            }
            // 401 and 407 answers are taken as they are.
            if (FStatusCode >= 400 && FStatusCode != 401 && FStatusCode != 407) {
                FFailure =
                    Format("HTTP status %d (%s)", FStatusCode, UrlWithoutLogin(FResponseURL));
                FFailureCode = FStatusCode == 404 || FStatusCode == 410 ? EFailure::NotFound
                                                                        : EFailure::Server;
                return false;
            }
        } else {
            // The handler sees the bytes before the stream does; if it refuses them, they are not
            // written.
            if (OnDocData)
                OnDocData(this, record.Data.data(), record.Data.size());
            if (!FRefusal.empty()) {
                FFailure = FRefusal;
                FFailureCode = EFailure::BadData;
                return false;
            }
            if (RcvdStream && !RcvdStream->Write(record.Data.data(), record.Data.size())) {
                FFailure = "The received data could not be stored";
                FFailureCode = RcvdStream->WriteFailure();
                return false;
            }
            // The size has to be read before the move on the next line empties Data.
            FRecorder->PendingBytes -= record.Data.size();
            FRecorder->Spare = std::move(record.Data);
        }
    }
    return true;
}

void THttpClient::TakeResponse(TRecordedHeader& Header) {
    // Redirect answers pass through here as well, each replacing the one before, so after the
    // request these fields describe the last answer received.
    FRcvdHeader = std::move(Header.Lines);
    FStatusCode = Header.Status;
    FResponseURL = Header.Url;
    if (const auto range = FindContentRange(FRcvdHeader)) {
        ContentRangeBegin = std::to_string(range->First);
        ContentRangeEnd = std::to_string(range->Last);
    }
}

} // namespace pelto
