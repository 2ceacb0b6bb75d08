#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// The lines as a quoted-printable body (RFC 2045): every line ends in CR LF and no encoded
// line is longer than 76 characters, so that any text of any length reaches any relay
// intact, whatever its bytes.
std::string QuotedPrintable(const std::vector<std::string>& Lines);

// A header value: the text itself when it is printable ASCII, otherwise UTF-8 encoded
// words (RFC 2047, "Q" encoding), split between characters.
std::string EncodeHeaderText(std::string_view Text);

} // namespace pelto
