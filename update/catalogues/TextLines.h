#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// A text body as lines: a byte-order mark selects UTF-8 or UTF-16 (either byte order),
// otherwise the bytes are taken as the system's code page (UTF-8). Lines end at CR LF, LF
// or CR; a break at the very end adds no empty line.
std::vector<std::string> TextToLines(std::string_view Body);

} // namespace pelto
