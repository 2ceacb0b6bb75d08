#pragma once

#include <string>

namespace pelto {

class THttpClient;

// Fills Host and Port from the system's proxy setting when it names a proxy with a port;
// leaves both untouched otherwise.
void GetSystemProxy(std::string& Host, std::string& Port);

// Puts the system proxy (or none), its exceptions and its login on the client.
void ApplySystemProxy(THttpClient& Http);

} // namespace pelto
