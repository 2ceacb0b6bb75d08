#pragma once

#include "net/CurlTransfer.h"
#include "net/smtp/SmtpFailure.h"
#include "net/smtp/SmtpRequest.h"

#include <atomic>
#include <functional>
#include <string>

namespace pelto {

enum TSmtpResult { smSent, smFailed, smCancelled };

// How one mail's exchange ended.
struct TSmtpOutcome {
    TSmtpResult Result = smFailed;
    TSmtpFailure Failure = sfNone; // why it failed; sfNone for a sent or cancelled mail
    std::string Reason; // why it failed, for the log: never a secret, never the relay's address
};

// Sends one mail through a relay with libcurl: STARTTLS required
// (never a plain fallback), the relay's certificate checked against the system's or the
// relay's own authorities and its host name, the login with the mechanism libcurl picks
// from those the relay offers. The exchange, with the login hidden, goes to the debugger
// output. Send runs on the caller's thread; Cancel may come from any thread, also before
// Send, and ends the exchange at once. One mail per object.
class TSmtpSender {
  public:
    TSmtpSender();
    ~TSmtpSender();
    TSmtpSender(const TSmtpSender&) = delete;
    TSmtpSender& operator=(const TSmtpSender&) = delete;

    // The steps of TSmtpSteps as they are reached, and 0 when the exchange is over; on the
    // thread of Send.
    std::function<void(int Step)> OnProgress;

    // Blocks until the exchange is over.
    [[nodiscard]] TSmtpOutcome Send(const TSmtpRelay& Relay, const TSmtpMail& Mail);

    void Cancel();

  private:
    struct TExchange;

    TSmtpResult Exchange(const TSmtpRelay& Relay, const TSmtpMail& Mail, std::string& Reason);

    TCurlTransfer FTransfer;
    std::atomic<bool> FCancelled{false};
    TSmtpFailure FFailure = sfNone;
};

} // namespace pelto
