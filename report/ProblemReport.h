#pragma once

#include <cstddef>
#include <string_view>

namespace pelto {

class TSmtpSender;

// The most a user's description may hold, in bytes of UTF-8: the report window's text box
// takes no more, and pelto-cli refuses a longer message.
inline constexpr std::size_t MaxDescriptionSize = std::size_t{64} * 1024;

enum TReportResult {
    rrSent,
    rrNotSetUp,     // no report channel (or a refused one): nothing was sent
    rrInvalidInput, // the address or the name cannot go into a mail: nothing was sent
    rrFailed,       // the relay or the connection failed
    rrCancelled,
};

// Sends the user's problem report through the configured channel with Sender, and logs
// the outcome (never a secret nor the relay's address). Blocks; call it off the
// user-interface thread. Sender.OnProgress follows the exchange.
TReportResult SendProblemReport(TSmtpSender& Sender, std::string_view Name, std::string_view Email,
                                std::string_view Description);

} // namespace pelto
