/*
 * Reads the system's proxy setting through the platform layer, splits it into host and port, and
 * copies it with its exceptions and login to an HTTP client. Nothing is cached, so each call asks
 * the system again.
 */
#include "net/SystemProxy.h"

#include "net/http/HttpClient.h"
#include "net/platform/ProxySettings.h"

namespace pelto {

void GetSystemProxy(std::string& Host, std::string& Port) {
    const auto list = platform::QuerySystemProxyList();
    if (!list)
        return;
    std::string s = *list;
    // A list per scheme is cut down to its http entry: "http=proxy:8080;https=other:443" becomes
    // "proxy:8080". Text without "http=" is taken whole as host and port.
    if (const size_t http = s.find("http="); http != std::string::npos) {
        s.erase(0, http + 5);
        s = s.substr(0, s.find(';'));
    }
    // A bracketed IPv6 address holds colons of its own.
    size_t colon = s.find(':');
    // In "[::1]:8080" the "]:" is at 4, so the colon that counts is at 5, giving host "[::1]" and
    // port "8080".
    if (!s.empty() && s.front() == '[') {
        const size_t close = s.find("]:");
        colon = close == std::string::npos ? std::string::npos : close + 1;
    }
    if (colon == std::string::npos)
        return;
    Host = s.substr(0, colon);
    Port = s.substr(colon + 1);
}

TProxySetting SystemProxySetting() {
    TProxySetting proxy;
    GetSystemProxy(proxy.Host, proxy.Port);
    proxy.NoProxy = platform::QuerySystemNoProxy();
    if (const auto credentials = platform::QuerySystemProxyCredentials()) {
        proxy.User = credentials->User;
        proxy.Password = credentials->Password;
    }
    return proxy;
}

void ApplyProxy(const TProxySetting& Proxy, THttpClient& Http) {
    Http.ProxyHost = Proxy.Host;
    Http.ProxyPort = Proxy.Port;
    Http.NoProxy = Proxy.NoProxy;
    Http.ProxyUser = Proxy.User;
    Http.ProxyPassword = Proxy.Password;
}

void ApplySystemProxy(THttpClient& Http) {
    ApplyProxy(SystemProxySetting(), Http);
}

} // namespace pelto
