#include "update/platform/ProxySettings.h"

#include <cstdlib>
#include <strings.h>

namespace pelto::platform {
namespace {

std::string FirstSet(const char* Lower, const char* Upper) {
    // The lower-case name wins, and a variable set to an empty text counts as unset.
    for (const char* name : {Lower, Upper})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

} // namespace

// The environment convention: http_proxy=[http://][user[:password]@]host:port[/].
std::optional<std::string> QuerySystemProxyList() {
    std::string value = FirstSet("http_proxy", "HTTP_PROXY");
    if (value.empty())
        return std::nullopt;
    if (const size_t scheme = value.find("://"); scheme != std::string::npos) {
        const std::string name = value.substr(0, scheme);
        if (strcasecmp(name.c_str(), "http") != 0)
            return std::nullopt; // not a web proxy
        value.erase(0, scheme + 3);
    }
    value = value.substr(0, value.find('/'));
    // Proxy credentials are not supported; they must not end up in a host name.
    if (const size_t at = value.rfind('@'); at != std::string::npos)
        value.erase(0, at + 1);
    if (value.empty())
        return std::nullopt;
    return value;
}

std::string QuerySystemNoProxy() {
    return FirstSet("no_proxy", "NO_PROXY");
}

} // namespace pelto::platform
