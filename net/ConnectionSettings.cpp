#include "net/ConnectionSettings.h"

#include "net/ServerConfig.h"
#include "net/SystemProxy.h"
#include "net/http/HttpClient.h"

namespace pelto {

void ApplyConnectionSettings(THttpClient& Http) {
    ApplySystemProxy(Http);
    const TServerConfig config = GetServerConfig();
    Http.CaFile = config.CaFile;
    Http.LowSpeedLimit = config.SlowRate;
    Http.LowSpeedTime = std::chrono::seconds(config.SlowTime);
}

} // namespace pelto
