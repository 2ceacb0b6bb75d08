#pragma once

namespace pelto {

// Why a mail did not go out, as far as the one who sent it can act on it.
enum TSmtpFailure {
    sfNone,
    sfUnreachable,      // no connection to the relay, or it did not answer in time
    sfSecureConnection, // STARTTLS or the relay's certificate failed
    sfLoginRefused,     // the relay refused the account
    sfMailRefused,      // the relay refused the sender, a recipient or the message
    sfOther,
};

// The failure a libcurl result of a mail exchange stands for. RelayRefused: the relay's
// last answer was a refusal (a 4xx or 5xx code).
TSmtpFailure SmtpFailureFor(int CurlCode, bool RelayRefused);

} // namespace pelto
