#pragma once

#include "net/CurlTransfer.h"
#include "net/smtp/SmtpFailure.h"
#include "net/smtp/SmtpRequest.h"

#include <atomic>
#include <functional>
#include <string>

namespace pelto {

enum TSmtpResult { smSent, smFailed, smCancelled };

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

    // Blocks until the exchange is over. Reason says why it failed, for the log: never a
    // secret, never the relay's address.
    TSmtpResult Send(const TSmtpRelay& Relay, const TSmtpMail& Mail, std::string& Reason);

    void Cancel();
    // Why the last Send failed; sfNone after a sent or cancelled mail.
    TSmtpFailure Failure() const { return FFailure; }

  private:
    struct TExchange;

    TCurlTransfer FTransfer;
    std::atomic<bool> FCancelled{false};
    TSmtpFailure FFailure = sfNone;
};

} // namespace pelto
