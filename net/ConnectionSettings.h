#pragma once

#include "net/SystemProxy.h"

#include <chrono>
#include <string>

namespace pelto {

class THttpClient;
struct TServerConfig;

// What the system and the configuration say about reaching servers: the proxy and its
// exceptions, the certificate authorities, and the floor under a request's rate. Read once
// by whoever starts a piece of work and handed to its requests.
struct TConnectionSettings {
    TProxySetting Proxy;
    std::string CaFile; // empty: the system's certificate authorities
    long LowSpeedLimit = 0;
    std::chrono::seconds LowSpeedTime{0};
};

// The system's proxy as it is now, with Config's authorities and rate floor.
TConnectionSettings ConnectionSettingsFor(const TServerConfig& Config);

// Puts Settings on the client before a request.
void ApplyConnectionSettings(const TConnectionSettings& Settings, THttpClient& Http);

} // namespace pelto
