#include "update/ConnectionSettings.h"

#include "update/ServerConfig.h"
#include "update/SystemProxy.h"
#include "update/http/HttpClient.h"

namespace pelto {

void ApplyConnectionSettings(THttpClient& Http) {
    ApplySystemProxy(Http);
    Http.CaFile = GetServerConfig().CaFile;
}

} // namespace pelto
