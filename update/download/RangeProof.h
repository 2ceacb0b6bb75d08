#pragma once

#include "net/ConnectionSettings.h"

#include <cstdint>
#include <string>

namespace pelto {

class THttpClient;

// Whether the resource at URL is Length bytes long, as a ranged request for its last byte
// shows: only a server that serves the file answers it with exactly that byte of exactly
// that length; a captive portal or a proxy's page answers anything with the same page.
[[nodiscard]] bool RangeConfirmsLength(THttpClient& Http, const TConnectionSettings& Connection,
                                       const std::string& URL, int64_t Length);

} // namespace pelto
