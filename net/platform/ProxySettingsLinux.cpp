#include "net/platform/ProxySettings.h"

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

int HexValue(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// "%40" becomes "@"; a '%' not followed by two hex digits stays as it is.
std::string PercentDecoded(const std::string& Text) {
    std::string result;
    for (size_t i = 0; i < Text.size(); ++i) {
        const int high = Text[i] == '%' && i + 2 < Text.size() ? HexValue(Text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(Text[i + 2]) : -1;
        if (low >= 0) {
            result += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            result += Text[i];
        }
    }
    return result;
}

} // namespace

std::optional<std::string> QuerySystemProxyList() {
    std::optional<std::string> value = ProxyAuthority();
    if (!value)
        return std::nullopt;
    // The credentials must not end up in a host name.
    if (const size_t at = value->rfind('@'); at != std::string::npos)
        value->erase(0, at + 1);
    if (value->empty())
        return std::nullopt;
    return value;
}

std::optional<TProxyCredentials> QuerySystemProxyCredentials() {
    const std::optional<std::string> value = ProxyAuthority();
    const size_t at = value ? value->rfind('@') : std::string::npos;
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    const std::string userInfo = value->substr(0, at);
    const size_t colon = userInfo.find(':');
    TProxyCredentials credentials;
    credentials.User = PercentDecoded(userInfo.substr(0, colon));
    if (colon != std::string::npos)
        credentials.Password = PercentDecoded(userInfo.substr(colon + 1));
    return credentials;
}

std::string QuerySystemNoProxy() {
    return FirstSet("no_proxy", "NO_PROXY");
}

} // namespace pelto::platform
