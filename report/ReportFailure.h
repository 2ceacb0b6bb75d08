#pragma once

#include "net/smtp/SmtpFailure.h"

namespace pelto {

// Why a problem report did not go out, as the user is told it: never a secret.
enum TReportFailure {
    rfNone,
    rfConfigReadable,   // Report.conf holds a password and others can read it
    rfUnreachable,      // no connection to the relay, or it did not answer in time
    rfSecureConnection, // STARTTLS or the relay's certificate failed
    rfLoginRefused,     // the relay refused the account
    rfMailRefused,      // the relay refused the sender, a recipient or the message
    rfOther,
};

// What the user is told of a mail that did not go out.
TReportFailure ReportFailureOf(TSmtpFailure Failure);

} // namespace pelto
