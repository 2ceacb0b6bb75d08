#pragma once

#include <string>

namespace pelto {

// The per-user data folder with a trailing '/', or empty when it cannot be told.
std::string GetCommonAppDataFolder();

// GetCommonAppDataFolder() + "Halvane/Pelto Updater", no trailing separator. Creates nothing.
std::string GetAppDataFolder();

} // namespace pelto
