#pragma once

#include <string>

namespace pelto::platform {

// The user's data folder ($XDG_DATA_HOME, else $HOME/.local/share), or empty.
std::string DataHomeFolder();

} // namespace pelto::platform
