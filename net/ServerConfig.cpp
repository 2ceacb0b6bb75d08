/*
 * Builds the server configuration in three layers: built-in defaults, the settings file, then the
 * environment. The first two are read together and cached under a lock along with the path they
 * came from; the environment is applied to a copy on each request. File settings and environment
 * variables go through the same Assign, so both obey the same checks, and a rejected entry is
 * logged while the rest still counts.
 */
#include "net/ServerConfig.h"

#include "foundation/AppFolder.h"
#include "foundation/AsciiCase.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/SettingLines.h"
#include "foundation/SmallFile.h"
#include "net/platform/PackageRepository.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace pelto {
namespace {

// An http or https address without trailing '/', or empty.
std::string BaseAddress(const std::string& Value) {
    std::string value = TrimBlanks(Value);
    if (!StartsWithAscii(value, "http://") && !StartsWithAscii(value, "https://"))
        return {};
    while (!value.empty() && value.back() == '/')
        value.pop_back();
    const size_t host = value.find("://") + 3;
    if (value.find_first_of(" \t?#") != std::string::npos || host >= value.size())
        return {};
    return value;
}

// A whole number from Least to a day's seconds; nothing otherwise.
std::optional<long> WholeNumber(const std::string& Value, long Least) {
    // The number must fill the whole text: for "60s" parsing stops before the "s", so end is not
    // the end of the text and nothing is returned. A leading plus sign fails too, as from_chars
    // does not accept one.
    const std::string text = TrimBlanks(Value);
    long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        number < Least || number > 86400)
        return std::nullopt;
    return number;
}

// Sets the server(s) or the bound that Key names; false for an unknown key or a bad value.
bool Assign(TServerConfig& Config, const std::string& Key, const std::string& Value) {
    // Numeric settings are matched first, through pointers to members, because their values would
    // fail the address check further down.
    const std::pair<const char*, long TServerConfig::*> bounds[] = {
        {"refresh_limit", &TServerConfig::RefreshLimit},
        {"slow_rate", &TServerConfig::SlowRate},
        {"slow_time", &TServerConfig::SlowTime}};
    for (const auto& [name, field] : bounds) {
        if (Key != name)
            continue;
        // Only slow_rate may be 0, which switches that bound off; the others start at 1. A bad
        // number leaves the field as it was.
        const std::optional<long> number = WholeNumber(Value, Key == "slow_rate" ? 0 : 1);
        if (number)
            Config.*field = *number;
        return number.has_value();
    }
    if (Key == "cafile") {
        Config.CaFile = TrimBlanks(Value);
        return !Config.CaFile.empty();
    }
    const std::string address = BaseAddress(Value);
    if (address.empty())
        return false;
    if (Key == "vendor") {
        // Overwrites all five, including servers set by an earlier line, so a setting for a single
        // server has to be applied after this one to have an effect.
        Config.Web = Config.Cache = Config.Download = Config.Download2 = Config.FlarmNet = address;
        return true;
    }
    // This array and the keys below are matched by index: a new server needs an entry at the same
    // position in both.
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

// The defaults with the file applied, and what the last read of the file had to say.
struct TFileConfig {
    // Kept so that GetServerConfig can notice that the config folder has changed and read the
    // other file.
    std::string Path;
    TServerConfig Config;
    std::vector<std::string> Complaints;
};

TServerConfig Defaults() {
    TServerConfig config;
    config.Web = "https://www.halvane.com";
    config.Cache = "https://cache.halvane.com";
    config.Download = platform::DownloadServer;
    config.Download2 = "https://download2.halvane.com";
    config.FlarmNet = "https://www.flarmnet.org";
    return config;
}

void ApplyFileText(const std::string& Text, const std::string& Path, TFileConfig& Out) {
    for (const TSettingLine& line : SettingLines(Text)) {
        // Only a key is ever quoted: a line without one may be an address with a login.
        if (!line.HasKey)
            Out.Complaints.push_back(Format("Ignored line %d in %s", line.Number, Path));
        else if (!Assign(Out.Config, line.Key, line.Value))
            Out.Complaints.push_back(Format("Ignored setting \"%s\" in %s", line.Key, Path));
    }
}

TFileConfig ReadFile(const std::string& Path) {
    // Starts from the defaults each time, not from the previous configuration: a setting deleted
    // from the file falls back to its default, and a file that is missing or rejected leaves the
    // defaults alone.
    TFileConfig file{Path, Defaults(), {}};
    std::string text;
    switch (ReadSmallFile(Path, MaxServerConfigSize, text)) {
    case sfRead:
        ApplyFileText(text, Path, file);
        break;
    // The file is optional, so its absence is not worth a complaint.
    case sfMissing:
        break;
    case sfNotRegular:
        file.Complaints.push_back(Format("Ignored %s: not a regular file", Path));
        break;
    case sfTooLarge:
        file.Complaints.push_back(
            Format("Ignored %s: larger than %d bytes", Path, MaxServerConfigSize));
        break;
    case sfUnreadable:
        file.Complaints.push_back(Format("Ignored %s: it cannot be read", Path));
        break;
    }
    return file;
}

std::mutex CacheLock;
std::optional<TFileConfig> Cache; // guarded by CacheLock

// Under CacheLock. What the file says is logged when it differs from the last read, so
// that a bad file is reported once and not on every pass.
void LoadLocked(const std::string& Path) {
    TFileConfig file = ReadFile(Path);
    // Compares with the last read only. A file that is repaired and later broken in the same way
    // is reported again, since the clean read in between stored an empty list.
    if (!Cache || Cache->Complaints != file.Complaints)
        for (const std::string& complaint : file.Complaints)
            WriteLog(complaint);
    Cache = std::move(file);
}

std::string FilePath() {
    return GetConfigFolder() + "/" + ServerConfigFileName;
}

void ReadEnvironment(TServerConfig& Config) {
    // The order matters: "vendor" comes first, so PELTO_WEB_URL and the other single addresses
    // override PELTO_VENDOR_URL whenever both are set.
    const std::pair<const char*, const char*> variables[] = {
        {"PELTO_VENDOR_URL", "vendor"},       {"PELTO_WEB_URL", "web"},
        {"PELTO_CACHE_URL", "cache"},         {"PELTO_DOWNLOAD_URL", "download"},
        {"PELTO_DOWNLOAD2_URL", "download2"}, {"PELTO_FLARMNET_URL", "flarmnet"},
        {"PELTO_CA_FILE", "cafile"},          {"PELTO_REFRESH_LIMIT", "refresh_limit"},
        {"PELTO_SLOW_RATE", "slow_rate"},     {"PELTO_SLOW_TIME", "slow_time"}};
    // A variable that is set but empty counts as not set. For a bad value only the variable's name
    // is logged, as an address may carry a login.
    for (const auto& [variable, key] : variables)
        if (const char* value = std::getenv(variable); value && *value)
            if (!Assign(Config, key, value))
                WriteLog(Format("Ignored environment variable %s", variable));
}

} // namespace

TServerConfig GetServerConfig() {
    const std::string path = FilePath();
    TServerConfig config;
    {
        std::lock_guard lock(CacheLock);
        if (!Cache || Cache->Path != path)
            LoadLocked(path);
        // Copied out so that the environment is applied outside the lock and never enters the
        // cache: once a variable is unset, the file's value shows again.
        config = Cache->Config;
    }
    ReadEnvironment(config);
    return config;
}

void ReloadServerConfig() {
    const std::string path = FilePath();
    // The file is read with the lock held, so a GetServerConfig call on another thread waits and
    // then sees the new content, never a half-loaded one.
    std::lock_guard lock(CacheLock);
    LoadLocked(path);
}

} // namespace pelto
