#include "net/platform/ProxySettings.h"

#include "net/platform/ProxyAuthority.h"

#include <cstdlib>
#include <strings.h>

namespace pelto::platform {
namespace {

std::string FirstSet(const char* Lower, const char* Upper) {
    for (const char* name : {Lower, Upper})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

// "[user[:password]@]host:port" of http_proxy=[http://][user[:password]@]host:port[/];
// nothing when unset or not a web proxy.
std::optional<std::string> ProxyAuthority() {
    std::string value = FirstSet("http_proxy", "HTTP_PROXY");
    if (value.empty())
        return std::nullopt;
    if (const size_t scheme = value.find("://"); scheme != std::string::npos) {
        const std::string name = value.substr(0, scheme);
        if (strcasecmp(name.c_str(), "http") != 0)
            return std::nullopt; // not a web proxy
        value.erase(0, scheme + 3);
    }
    // A password may hold an unencoded '/': the host begins after the last '@'.
    const size_t at = value.rfind('@');
    return value.substr(0, value.find('/', at == std::string::npos ? 0 : at));
}

} // namespace

std::optional<std::string> QuerySystemProxyList() {
    const std::optional<std::string> value = ProxyAuthority();
    if (!value)
        return std::nullopt;
    // The credentials must not end up in a host name.
    std::string hostPort = SplitProxyAuthority(*value).HostPort;
    if (hostPort.empty())
        return std::nullopt;
    return hostPort;
}

std::optional<TProxyCredentials> QuerySystemProxyCredentials() {
    const std::optional<std::string> value = ProxyAuthority();
    return value ? SplitProxyAuthority(*value).Credentials : std::nullopt;
}

std::string QuerySystemNoProxy() {
    return FirstSet("no_proxy", "NO_PROXY");
}

} // namespace pelto::platform
