/*
 * Builds the list of candidate catalogue folders from the program's own folder, without checking
 * that they exist.
 */
#include "settings/LocaleFolders.h"

#include "settings/platform/ProgramFolder.h"

namespace pelto {

std::vector<std::string> DefaultLocaleFolders() {
    const std::string program = platform::ProgramFolder();
    // With an empty prefix the entries would point to the root of the file system, as in
    // "/locale".
    if (program.empty())
        return {};
    return {program + "/locale", program + "/../locale", program + "/../../locale",
            program + "/../share/pelto-updater/locale",
            program + "/../../share/pelto-updater/locale"};
}

} // namespace pelto
