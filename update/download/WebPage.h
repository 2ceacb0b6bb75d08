#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// A captive portal or a proxy answers any address with its own web page, often with a
// 200. No device file is ever a web page, so such an answer is never taken for one.

// Whether a response's header lines declare HTML.
bool DeclaresWebPage(const std::vector<std::string>& HeaderLines);

enum TBodyKind { bkFile, bkWebPage, bkUndecided };

// What the start of a body shows: a web page when, after a byte order mark, blanks and an
// XML declaration, it opens with a tag that only HTML begins with; undecided while the
// bytes so far could still become one.
TBodyKind SniffBody(std::string_view Start);

// Bytes of a body that are enough to decide.
constexpr size_t BodySniffLength = 256;

// Whether a whole answer is a web page: its header lines declare HTML, or its body opens
// as one.
bool IsWebPageAnswer(const std::vector<std::string>& HeaderLines, std::string_view Body);

} // namespace pelto
