/*
 * Runs the command-line program once through the shell and returns its exit status and standard
 * output.
 */
#include "tests/support/DeviceWritesCli.h"

#include "foundation/FileUtils.h"
#include "tests/support/TempDataFolder.h"

#include <cstdlib>
#include <sys/wait.h>

namespace pelto::test {

std::string PeltoCliProgram() {
    const std::string program = std::string(PELTO_BINARY_DIR) + "/ui/cli/pelto-cli";
    return FileExists(program) ? program : std::string();
}

CliResult RunPeltoCli(const std::string& Arguments, const std::string& Home,
                      const std::string& VendorUrl, const std::string& Drives) {
    // Arguments stands unquoted so that the shell splits it into words; the other values are in
    // single quotes and must not contain one. A run longer than 60 seconds is ended by timeout,
    // which then exits with 124.
    const std::string out = Home + "/cli-output.txt";
    const std::string command =
        "env XDG_DATA_HOME='" + Home + "/data' PELTO_VENDOR_URL='" + VendorUrl +
        "' PELTO_DRIVES='" + Drives + "' PELTO_RAPI_LIBRARY=/nonexistent timeout 60 '" +
        PeltoCliProgram() + "' " + Arguments + " >'" + out + "' 2>/dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out)};
}

} // namespace pelto::test
