#include "foundation/platform/DataHome.h"

#include <cstdlib>

namespace pelto::platform {

std::string DataHomeFolder() {
    // XDG: a relative value is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/share";
    return {};
}

} // namespace pelto::platform
