/*
 * Finds the user's base folders from the environment. The public functions differ only in the
 * variable and the path below home that they hand to HomeFolder.
 */
#include "foundation/platform/DataHome.h"

#include <cstdlib>

namespace pelto::platform {
namespace {

std::string HomeFolder(const char* Variable, const char* BelowHome) {
    // XDG: a relative value is invalid and must be ignored.
    if (const char* xdg = std::getenv(Variable); xdg && xdg[0] == '/')
        return xdg;
    // An empty variable fails the '/' test just as a relative one does, and HOME is tried next.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + BelowHome;
    return {};
}

} // namespace

std::string DataHomeFolder() {
    return HomeFolder("XDG_DATA_HOME", "/.local/share");
}

std::string ConfigHomeFolder() {
    return HomeFolder("XDG_CONFIG_HOME", "/.config");
}

std::string StateHomeFolder() {
    return HomeFolder("XDG_STATE_HOME", "/.local/state");
}

std::string CacheHomeFolder() {
    return HomeFolder("XDG_CACHE_HOME", "/.cache");
}

} // namespace pelto::platform
