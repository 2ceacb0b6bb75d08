#pragma once

#include <string>

namespace pelto::platform {

// The user's freedesktop folders, or empty when neither the variable nor $HOME tells them.
// On Windows the user's known folders, written with '/': settings in %APPDATA%, the rest in
// %LOCALAPPDATA%; empty when Windows cannot tell them.
// Data: $XDG_DATA_HOME, else $HOME/.local/share.
std::string DataHomeFolder();
// Settings: $XDG_CONFIG_HOME, else $HOME/.config.
std::string ConfigHomeFolder();
// Logs: $XDG_STATE_HOME, else $HOME/.local/state.
std::string StateHomeFolder();
// Downloads: $XDG_CACHE_HOME, else $HOME/.cache.
std::string CacheHomeFolder();

} // namespace pelto::platform
