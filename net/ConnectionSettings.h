#pragma once

namespace pelto {

class THttpClient;

// Puts what the system and the configuration say about reaching servers on the client
// before a request: the proxy and its exceptions, the certificate authorities, and the
// floor under a request's rate.
void ApplyConnectionSettings(THttpClient& Http);

} // namespace pelto
