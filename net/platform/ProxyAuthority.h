#pragma once

#include "net/platform/ProxySettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace pelto::platform {

// One proxy as a setting names it, "[user[:password]@]host:port", split into the part a
// connection goes to and the login it carries. A password may hold an unencoded '@' or
// '/': the host begins after the last '@'. The login is percent-decoded ("%40" is "@");
// none when nothing stands before the '@'.
struct TProxyAuthority {
    std::string HostPort;
    std::optional<TProxyCredentials> Credentials;
};
TProxyAuthority SplitProxyAuthority(std::string_view Authority);

// "%40" becomes "@"; a '%' not followed by two hex digits stays as it is.
std::string PercentDecoded(std::string_view Text);

} // namespace pelto::platform
