/*
 * Runs one libcurl easy handle at a time through a multi handle that this object owns. Each round
 * of Run asks for a stop, lets libcurl work, collects its completion message, calls the caller's
 * step and only then checks the deadline, before it sleeps until a socket is ready or Wake is
 * called. A refusal by the step therefore wins over libcurl's own result, and a finished transfer
 * wins over a deadline that passed in the same round.
 */
#include "net/CurlTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace pelto {

void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TCurlTransfer::TCurlTransfer() {
    InitCurl();
    FMulti = curl_multi_init();
}

TCurlTransfer::~TCurlTransfer() {
    if (FMulti)
        curl_multi_cleanup(static_cast<CURLM*>(FMulti));
}

void TCurlTransfer::Wake() noexcept {
    if (FMulti)
        curl_multi_wakeup(static_cast<CURLM*>(FMulti));
}

TTransferEnd TCurlTransfer::Run(void* Easy, const THooks& Hooks) {
    CURLM* multi = static_cast<CURLM*>(FMulti);
    CURL* easy = static_cast<CURL*>(Easy);
    if (!multi || !easy || curl_multi_add_handle(multi, easy) != CURLM_OK)
        return {ETransferEnd::NotStarted};
    // Removing the handle before the end drops the connection without another word.
    struct TRemoveHandle {
        CURLM* Multi;
        CURL* Easy;
        ~TRemoveHandle() { curl_multi_remove_handle(Multi, Easy); }
    } remove{multi, easy};

    for (;;) {
        if (Hooks.Stopped())
            return {ETransferEnd::Stopped};
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            return {ETransferEnd::LoopFailed};
        bool done = false;
        CURLcode result = CURLE_OK;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                done = true;
                result = message->data.result;
            }
        }
        if (!Hooks.Step())
            return {ETransferEnd::Refused};
        if (done)
            return {ETransferEnd::Done, static_cast<int>(result)};
        // Looked at after libcurl's work, so that what had already arrived counts.
        const auto until = Hooks.Until();
        const auto now = TClock::now();
        if (now >= until)
            return {ETransferEnd::TimedOut};
        // The cast rounds down, so one millisecond is added: 0.4 ms left gives 0 + 1 = 1 instead
        // of a poll that returns at once. With 5000 ms left the wait is cut to 1000, so stop and
        // deadline are asked again after about a second even when no socket stirs.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        curl_multi_poll(multi, nullptr, 0,
                        static_cast<int>(std::clamp<int64_t>(wait.count() + 1, 1, 1000)), nullptr);
    }
}

} // namespace pelto
