#pragma once

#include <string>
#include <string_view>

namespace pelto {

// Text that came from a server, a device or a file, made safe for one log line or a
// terminal or a label: every control character (C0, DEL, C1; line breaks included, the
// Unicode line and paragraph separators too), every bidirectional override, embedding and
// isolate, and every byte that is not part of valid UTF-8 becomes '.', so that such text
// can neither drive a terminal, forge or split lines, nor reorder what is shown. Valid
// UTF-8 stays as it is otherwise.
std::string PrintableText(std::string_view Text);

} // namespace pelto
