#pragma once

#include <map>
#include <string>

namespace pelto::test {

// The end of one run of the built pelto-cli.
struct CliResult {
    int Status = -1; // the exit status; -1 when it did not exit by itself in time
    std::string Output;
    std::string Errors;
};

// Whether the build made pelto-cli (a core-only build does not).
bool PeltoCliBuilt();

// The environment of a run below: the caller's plus what RunPeltoCli describes.
std::map<std::string, std::string>
PeltoCliEnvironment(const std::string& Home, const std::string& VendorUrl,
                    const std::string& Drives,
                    const std::map<std::string, std::string>& Environment = {});

// Runs pelto-cli to its end as a user starts it from a shell: Arguments split at blanks, its
// data folder Home/data, the vendor's servers at VendorUrl, the device folders Drives
// (PELTO_DRIVES), no Remote API library; Environment adds to that and wins. Its output files
// are left in Home. Killed after a generous two minutes.
CliResult RunPeltoCli(const std::string& Arguments, const std::string& Home,
                      const std::string& VendorUrl, const std::string& Drives,
                      const std::map<std::string, std::string>& Environment = {});

} // namespace pelto::test
