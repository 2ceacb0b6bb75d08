#pragma once

#include <string>

namespace pelto::test {

// One run of the built pelto-cli, as a user starts it.
struct CliResult {
    int Status = -1; // the exit status; -1 when it did not exit normally
    std::string Output;
};

// The built program; empty in a build without the front ends.
std::string PeltoCliProgram();

// Runs pelto-cli with Arguments, its data folder below Home, the vendor server at VendorUrl
// and the drives named in Drives (PELTO_DRIVES); no Remote API library.
CliResult RunPeltoCli(const std::string& Arguments, const std::string& Home,
                      const std::string& VendorUrl, const std::string& Drives);

} // namespace pelto::test
