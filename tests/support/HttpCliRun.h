#pragma once

#include <string>

namespace pelto::test {

// The end of one run of the built pelto-cli.
struct CliResult {
    int Status = -1; // exit status; -1 when it did not exit by itself
    std::string Output;
};

// The built pelto-cli; empty when the build left it out (a core-only build).
std::string PeltoCliProgram();

// Runs pelto-cli with Arguments as a user would, with its data folder in DataHome, the
// vendor's servers at VendorUrl and the device folders Drives (PELTO_DRIVES); no
// ActiveSync. Killed after a generous minute.
CliResult RunPeltoCli(const std::string& Arguments, const std::string& DataHome,
                      const std::string& VendorUrl, const std::string& Drives);

} // namespace pelto::test
