#include "foundation/AppFolder.h"

#include "foundation/platform/DataHome.h"

namespace pelto {

std::string GetCommonAppDataFolder() {
    std::string folder = platform::DataHomeFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string GetAppDataFolder() {
    const std::string base = GetCommonAppDataFolder();
    return (base.empty() ? std::string("/") : base) + "Halvane/Pelto Updater";
}

} // namespace pelto
