#include "tests/support/PeltoCliRun.h"

#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"

#include <sstream>
#include <sys/wait.h>
#include <vector>

namespace pelto::test {

bool PeltoCliBuilt() {
    return FileExists(CliProcess::Program());
}

std::map<std::string, std::string>
PeltoCliEnvironment(const std::string& Home, const std::string& VendorUrl,
                    const std::string& Drives,
                    const std::map<std::string, std::string>& Environment) {
    std::map<std::string, std::string> environment = Environment;
    environment.insert({{"XDG_DATA_HOME", Home + "/data"},
                        {"XDG_CONFIG_HOME", Home + "/data"},
                        {"XDG_STATE_HOME", Home + "/data"},
                        {"XDG_CACHE_HOME", Home + "/data"},
                        {"PELTO_VENDOR_URL", VendorUrl},
                        {"PELTO_DRIVES", Drives},
                        {"PELTO_RAPI_LIBRARY", "/nonexistent"}});
    return environment;
}

CliResult RunPeltoCli(const std::string& Arguments, const std::string& Home,
                      const std::string& VendorUrl, const std::string& Drives,
                      const std::map<std::string, std::string>& Environment) {
    std::vector<std::string> arguments;
    std::istringstream words(Arguments);
    for (std::string word; words >> word;)
        arguments.push_back(word);
    CliProcess cli(arguments, PeltoCliEnvironment(Home, VendorUrl, Drives, Environment), Home);
    const std::optional<int> status = cli.Wait(std::chrono::minutes(2));
    const bool exited = status && WIFEXITED(*status);
    return {exited ? WEXITSTATUS(*status) : -1, cli.Output(), cli.Errors()};
}

} // namespace pelto::test
