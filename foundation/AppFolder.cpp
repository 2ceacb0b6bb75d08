/*
 * Builds the program's per-user paths by joining the platform's home folders with one fixed
 * subfolder. Only strings are made here.
 */
#include "foundation/AppFolder.h"

#include "foundation/platform/DataHome.h"

namespace pelto {
namespace {

std::string Below(std::string Home) {
    // Exactly one separator is ensured: "/home/u/.cache" and "/home/u/.cache/" give the same
    // result.
    if (Home.empty() || Home.back() != '/')
        Home += '/';
    return Home + "Halvane/Pelto Updater";
}

} // namespace

std::string GetCommonAppDataFolder() {
    std::string folder = platform::DataHomeFolder();
    // Unlike in Below, empty stays empty, so a caller can tell an unknown home from "/".
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string GetAppDataFolder() {
    return Below(platform::DataHomeFolder());
}

std::string GetConfigFolder() {
    return Below(platform::ConfigHomeFolder());
}

std::string GetStateFolder() {
    return Below(platform::StateHomeFolder());
}

std::string GetLogFolder() {
    return GetStateFolder() + "/Logs";
}

std::string GetCacheFolder() {
    return Below(platform::CacheHomeFolder());
}

} // namespace pelto
