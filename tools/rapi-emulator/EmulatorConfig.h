#pragma once

#include <cstdint>
#include <string>

namespace pelto::rapiemu {

// The switches, read from the environment on every use so that a test can change them
// between calls (names and meanings: README.md).
struct TEmulatorConfig {
    std::string Root;             // folder playing \ResidentFlash\; empty: no device
    int ConnectDelayMs = 0;       // before a connection comes up
    bool RefuseNow = false;       // CeRapiInitEx refuses the request
    bool RefuseLate = false;      // the request is accepted, then completes with an error
    int64_t ShortWriteAfter = -1; // writes to one open file stop after this many bytes
    bool FailReads = false;       // every CeReadFile fails
    bool HangReads = false;       // every CeReadFile waits as long as this is set
};

TEmulatorConfig ReadConfig();

// Whether PELTO_RAPI_EMU_OMIT names the function.
bool IsOmitted(const char* FunctionName);

} // namespace pelto::rapiemu
