/*
 * Reads the target of the /proc/self/exe link and keeps its parent folder; a failed read gives an
 * empty string.
 */
#include "settings/platform/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace pelto::platform {

std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return program.parent_path().string();
}

} // namespace pelto::platform
