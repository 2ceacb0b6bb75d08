#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelto {

// Base addresses ("https://host[:port]", no trailing '/') of the servers this program talks
// to. Built-in defaults, overridden by the file "Servers.conf" in the config folder
// (GetConfigFolder; lines "key=value": vendor, web, cache, download, download2, flarmnet; "vendor"
// sets all five), overridden in turn by the environment (PELTO_VENDOR_URL for all five,
// then PELTO_WEB_URL, PELTO_CACHE_URL, PELTO_DOWNLOAD_URL, PELTO_DOWNLOAD2_URL,
// PELTO_FLARMNET_URL). Values that are not http or https addresses are ignored.
// "cafile" (PELTO_CA_FILE) names a PEM file of certificate authorities that https servers
// are verified against instead of the system's, for a mirror with a private authority.
// Bounds on slow servers, in whole numbers: "refresh_limit" (PELTO_REFRESH_LIMIT), seconds
// for all catalogue fetches of a pass together; "slow_rate" (PELTO_SLOW_RATE, 0: none)
// and "slow_time" (PELTO_SLOW_TIME): a request whose rate stays below slow_rate bytes per
// second for slow_time seconds fails.
struct TServerConfig {
    std::string Web;         // version list, news feed
    std::string Cache;       // airspace catalogue and files
    std::string Download;    // installers
    std::string Download2;   // map files
    std::string FlarmNet;    // FlarmNet page and files
    std::string CaFile;      // empty: the system's certificate authorities
    long RefreshLimit = 180; // seconds
    long SlowRate = 100;     // bytes per second
    long SlowTime = 60;      // seconds
};

constexpr const char* ServerConfigFileName = "Servers.conf";

// The file as last read (it is read on first use, and again by ReloadServerConfig or
// when the config folder changes), overridden by the environment as it is now. Any thread.
TServerConfig GetServerConfig();

// Reads the file again; called by the connection thread at the start of each pass, so
// that a changed file counts from the next pass on. A file that is not a regular file of
// at most MaxServerConfigSize bytes counts as absent, and says so once in the log.
void ReloadServerConfig();

constexpr size_t MaxServerConfigSize = size_t{64} * 1024;

} // namespace pelto
