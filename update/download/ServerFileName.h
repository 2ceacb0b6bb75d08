#pragma once

#include <string_view>

namespace pelto {

class TRefusedLines;

// Whether a file name that a server sent may become a local (and a device) file name:
// not empty, not only blanks and points, no path separator, no "..", no control character.
bool IsSafeServerFileName(std::string_view Name);

// IsSafeServerFileName; a refused name goes to Refused.
bool AcceptServerFileName(std::string_view Name, TRefusedLines& Refused);

} // namespace pelto
