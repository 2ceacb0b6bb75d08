/*
 * Builds the server addresses and the CA file name in three layers: built-in defaults, then a
 * settings file in the application data folder, then environment variables. The file and the
 * environment both go through Assign, so a later layer replaces an earlier one setting by setting,
 * and an address that is refused leaves the one before it in force. Refused settings are logged by
 * name, without their value. Nothing is cached: each GetServerConfig call reads both sources
 * again.
 */
#include "update/ServerConfig.h"

#include "foundation/AppFolder.h"
#include "foundation/Format.h"
#include "foundation/Log.h"

#include <cstdlib>
#include <fstream>
#include <strings.h>

namespace pelto {
namespace {

std::string Trim(const std::string& Text) {
    const size_t first = Text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // For " ab " first is 1 and the last kept position is 2, so 2 - 1 + 1 = 2 characters are
    // taken.
    return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

// An http or https address without trailing '/', or empty.
std::string BaseAddress(const std::string& Value) {
    std::string value = Trim(Value);
    // The scheme is matched without regard to case, and the address keeps the case it was typed
    // in.
    if (strncasecmp(value.c_str(), "http://", 7) != 0 &&
        strncasecmp(value.c_str(), "https://", 8) != 0)
        return {};
    while (!value.empty() && value.back() == '/')
        value.pop_back();
    const size_t host = value.find("://") + 3;
    if (value.find_first_of(" \t?#") != std::string::npos || host >= value.size())
        return {};
    return value;
}

// Sets the server(s) that Key names; false for an unknown key or a bad address.
bool Assign(TServerConfig& Config, const std::string& Key, const std::string& Value) {
    if (Key == "cafile") {
        Config.CaFile = Trim(Value);
        return !Config.CaFile.empty();
    }
    // All keys except cafile take an address, so it is checked once here, before the key is looked
    // up.
    const std::string address = BaseAddress(Value);
    if (address.empty())
        return false;
    if (Key == "vendor") {
        // Overwrites all five servers and keeps the CA file. Order therefore matters: a "web" line
        // after "vendor" stands, one before it is lost.
        Config = {address, address, address, address, address, Config.CaFile};
        return true;
    }
    // Parallel to keys below: a new key needs its target at the same position in both arrays.
    std::string* const targets[] = {&Config.Web, &Config.Cache, &Config.Download, &Config.Download2,
                                    &Config.FlarmNet};
    const char* const keys[] = {"web", "cache", "download", "download2", "flarmnet"};
    for (size_t i = 0; i < std::size(keys); ++i)
        if (Key == keys[i]) {
            *targets[i] = address;
            return true;
        }
    return false;
}

void ReadFile(TServerConfig& Config) {
    const std::string path = GetAppDataFolder() + "/" + ServerConfigFileName;
    // A file that cannot be opened yields no lines, so the configuration stays as it was.
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        line = Trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        // Only the first '=' separates, so "cafile=a=b" gives the value "a=b". A line without '='
        // is logged whole as the key.
        const size_t equals = line.find('=');
        const std::string key = equals == std::string::npos ? line : Trim(line.substr(0, equals));
        if (equals == std::string::npos || !Assign(Config, key, line.substr(equals + 1)))
            WriteLog(Format("Ignored setting \"%s\" in %s", key, path));
    }
}

void ReadEnvironment(TServerConfig& Config) {
    // The vendor variable comes first so that the variables for single servers can still override
    // it.
    const std::pair<const char*, const char*> variables[] = {
        {"PELTO_VENDOR_URL", "vendor"},       {"PELTO_WEB_URL", "web"},
        {"PELTO_CACHE_URL", "cache"},         {"PELTO_DOWNLOAD_URL", "download"},
        {"PELTO_DOWNLOAD2_URL", "download2"}, {"PELTO_FLARMNET_URL", "flarmnet"},
        {"PELTO_CA_FILE", "cafile"}};
    for (const auto& [variable, key] : variables)
        if (const char* value = std::getenv(variable); value && *value)
            if (!Assign(Config, key, value))
                WriteLog(Format("Ignored environment variable %s", variable));
}

} // namespace

TServerConfig GetServerConfig() {
    TServerConfig config{"https://www.halvane.com",      "https://cache.halvane.com",
                         "https://download.halvane.com", "https://download2.halvane.com",
                         "https://www.flarmnet.org",     {}};
    ReadFile(config);
    ReadEnvironment(config);
    return config;
}

} // namespace pelto
