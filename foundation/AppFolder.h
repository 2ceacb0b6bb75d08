#pragma once

#include <string>

namespace pelto {

// The per-user data folder with a trailing '/', or empty when it cannot be told.
std::string GetCommonAppDataFolder();

// GetCommonAppDataFolder() + "Halvane/Pelto Updater", no trailing separator. Creates nothing.
// Holds what belongs to no folder below (and everything, in the older one-folder layout).
std::string GetAppDataFolder();

// The program's folders below the user's freedesktop folders, each + "Halvane/Pelto
// Updater", no trailing separator; "/Halvane/Pelto Updater" when the home cannot be told.
// Create nothing.
// Settings.xml and the *.conf files: below $XDG_CONFIG_HOME.
std::string GetConfigFolder();
// The Logs folder: below $XDG_STATE_HOME.
std::string GetStateFolder();
std::string GetLogFolder();
// The downloads (software, airspace, FlarmNet, maps, the program's own): below
// $XDG_CACHE_HOME.
std::string GetCacheFolder();

} // namespace pelto
