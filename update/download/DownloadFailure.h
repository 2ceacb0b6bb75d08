#pragma once

#include "foundation/Result.h"

#include <exception>
#include <string>

namespace pelto {

class THttpClient;

// What a download that ended with Error failed of, judged by the client's last answer: the
// server has no such file (404, 410), answered with something else (another status), or the
// connection failed; an error that is no request's is the local file's.
TFailure DownloadFailure(const THttpClient& Http, const std::string& URL,
                         const std::exception& Error);

} // namespace pelto
