#pragma once

#include <string>
#include <string_view>

namespace pelto {

// Text that came from a server, a device or a file, made safe for one log line or a
// terminal: every control character (C0, DEL, C1; line breaks included) and every byte
// that is not part of valid UTF-8 becomes '.', so that such text can neither drive a
// terminal nor forge or split lines. Valid UTF-8 stays as it is.
std::string PrintableText(std::string_view Text);

} // namespace pelto
