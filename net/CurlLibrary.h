#pragma once

namespace pelto::net {

// Loads libcurl unless it is loaded; false (and a line in the log) when it cannot be. Every
// curl_* function the program calls does this first, so calling it is never required.
bool LoadCurl();

// Whether libcurl is loaded now, without loading it.
bool CurlLoaded();

} // namespace pelto::net
