/*
 * Finds the running program's file through /proc and can replace the process with another program.
 * The two functions share no state.
 */
#include "update/platform/OwnExecutable.h"

#include <climits>
#include <string_view>
#include <unistd.h>

namespace pelto::platform {

TOwnExecutable GetOwnExecutable() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    TOwnExecutable own{std::string(buffer, static_cast<size_t>(length)), false};
    // The kernel's mark of a file that is no longer there under its name.
    constexpr std::string_view Deleted = " (deleted)";
    if (own.Path.ends_with(Deleted)) {
        // "/usr/bin/x (deleted)" becomes "/usr/bin/x", the place where a new version would be.
        own.Path.resize(own.Path.size() - Deleted.size());
        own.Replaced = true;
    }
    return own;
}

void ExecProgram(const std::string& Path, const std::vector<std::string>& Arguments) {
    std::vector<char*> argv;
    std::string program = Path;
    argv.push_back(program.data());
    // execv wants writable char pointers, so the arguments are copied; the copies must outlive the
    // call and not be resized once their addresses are taken.
    std::vector<std::string> copies = Arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(Path.c_str(), argv.data());
}

} // namespace pelto::platform
