#pragma once

#include <string_view>

namespace pelto {

// Whether a file name that a server sent may become a local (and a device) file name:
// not empty, not only blanks and points, no path separator, no "..", no control character.
bool IsSafeServerFileName(std::string_view Name);

// IsSafeServerFileName; a refused name is logged with What (e.g. "airspace file").
bool AcceptServerFileName(std::string_view Name, std::string_view What);

} // namespace pelto
