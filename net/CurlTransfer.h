#pragma once

#include <chrono>
#include <functional>

namespace pelto {

// How a transfer of TCurlTransfer::Run ended.
enum class ETransferEnd {
    Done,       // libcurl finished the transfer; Code holds its result
    Stopped,    // the caller's stop held
    TimedOut,   // the caller's deadline passed
    Refused,    // the caller's step refused what arrived
    LoopFailed, // libcurl's loop itself failed
    NotStarted, // the transfer could not be added to the loop
};

struct TTransferEnd {
    ETransferEnd End;
    int Code = 0; // the CURLcode of a Done transfer
};

// The loop that drives one libcurl transfer at a time on the caller's thread, for HTTP and
// SMTP alike: libcurl's work, the caller's stop and deadline, and a wait for the next
// socket event that Wake cuts short. One thread runs it; Wake may come from any thread.
class TCurlTransfer {
  public:
    using TClock = std::chrono::steady_clock;

    // What the caller decides, each asked once a round.
    struct THooks {
        std::function<bool()> Stopped;             // true: end now, as stopped
        std::function<TClock::time_point()> Until; // the deadline as it is now
        // After libcurl's work of a round: false refuses the transfer. Also called in the
        // round that finished it, so that the last of the data is served.
        std::function<bool()> Step;
    };

    TCurlTransfer();
    ~TCurlTransfer();
    TCurlTransfer(const TCurlTransfer&) = delete;
    TCurlTransfer& operator=(const TCurlTransfer&) = delete;

    bool Valid() const { return FMulti != nullptr; }

    // Runs Easy (a CURL*) until it ends; the handle is out of the loop again on return.
    TTransferEnd Run(void* Easy, const THooks& Hooks);

    // Wakes the loop so that it asks Stopped at once.
    void Wake() noexcept;

  private:
    void* FMulti = nullptr; // CURLM*
};

// libcurl's global set-up, done once for the process before any handle is made.
void InitCurl();

} // namespace pelto
