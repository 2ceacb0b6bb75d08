#pragma once

#include <string>
#include <vector>

namespace pelto::platform {

// The running program's file. Replaced: the file was removed or replaced since the start
// (a package manager installed another version over it); Path then names where it was.
struct TOwnExecutable {
    std::string Path;
    bool Replaced = false;
};
TOwnExecutable GetOwnExecutable();

// Replaces this process by the program at Path, started with Arguments (argv[0] first is
// added); returns only when that fails.
void ExecProgram(const std::string& Path, const std::vector<std::string>& Arguments);

} // namespace pelto::platform
