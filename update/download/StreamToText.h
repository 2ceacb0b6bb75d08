#pragma once

#include <string>
#include <string_view>

namespace pelto {

// The bytes of a received or local block as text for one log line, made printable
// (PrintableText), so that a block can never forge or split log lines.
std::string StreamToText(std::string_view Stream);

} // namespace pelto
