/*
 * Gathers the system's proxy and the configuration's values into one plain value, and copies such
 * a value onto an HTTP client, so one reading can serve several requests.
 */
#include "net/ConnectionSettings.h"

#include "net/ServerConfig.h"
#include "net/http/HttpClient.h"

namespace pelto {

TConnectionSettings ConnectionSettingsFor(const TServerConfig& Config) {
    return TConnectionSettings{SystemProxySetting(), Config.CaFile, Config.SlowRate,
                               std::chrono::seconds(Config.SlowTime)};
}

void ApplyConnectionSettings(const TConnectionSettings& Settings, THttpClient& Http) {
    ApplyProxy(Settings.Proxy, Http);
    Http.CaFile = Settings.CaFile;
    Http.LowSpeedLimit = Settings.LowSpeedLimit;
    Http.LowSpeedTime = Settings.LowSpeedTime;
}

} // namespace pelto
