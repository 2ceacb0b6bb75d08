/*
 * Prepares an HTTP client for a request by applying the system proxy, then the certificate file
 * and slow-transfer limits from the configuration.
 */
#include "update/ConnectionSettings.h"

#include "update/ServerConfig.h"
#include "update/SystemProxy.h"
#include "update/http/HttpClient.h"

namespace pelto {

void ApplyConnectionSettings(THttpClient& Http) {
    ApplySystemProxy(Http);
    const TServerConfig config = GetServerConfig();
    Http.CaFile = config.CaFile;
    Http.LowSpeedLimit = config.SlowRate;
    Http.LowSpeedTime = std::chrono::seconds(config.SlowTime);
}

} // namespace pelto
