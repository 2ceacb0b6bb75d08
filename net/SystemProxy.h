#pragma once

#include <string>

namespace pelto {

class THttpClient;

// A proxy to reach servers through, as the system names it.
struct TProxySetting {
    std::string Host; // empty: no proxy
    std::string Port;
    std::string NoProxy;  // hosts that bypass the proxy, comma-separated
    std::string User;     // empty: the proxy asks for no login
    std::string Password; // a secret: never logged
};

// Fills Host and Port from the system's proxy setting when it names a proxy with a port;
// leaves both untouched otherwise.
void GetSystemProxy(std::string& Host, std::string& Port);

// The system proxy (or none), its exceptions and its login, as they are now.
TProxySetting SystemProxySetting();

// Puts Proxy on the client.
void ApplyProxy(const TProxySetting& Proxy, THttpClient& Http);

// Puts the system proxy as it is now on the client.
void ApplySystemProxy(THttpClient& Http);

} // namespace pelto
