#include "net/SystemProxy.h"

#include "net/http/HttpClient.h"
#include "net/platform/ProxySettings.h"

namespace pelto {

void GetSystemProxy(std::string& Host, std::string& Port) {
    const auto list = platform::QuerySystemProxyList();
    if (!list)
        return;
    std::string s = *list;
    if (const size_t http = s.find("http="); http != std::string::npos) {
        s.erase(0, http + 5);
        s = s.substr(0, s.find(';'));
    }
    // A bracketed IPv6 address holds colons of its own.
    size_t colon = s.find(':');
    if (!s.empty() && s.front() == '[') {
        const size_t close = s.find("]:");
        colon = close == std::string::npos ? std::string::npos : close + 1;
    }
    if (colon == std::string::npos)
        return;
    Host = s.substr(0, colon);
    Port = s.substr(colon + 1);
}

void ApplySystemProxy(THttpClient& Http) {
    std::string host, port;
    GetSystemProxy(host, port);
    Http.ProxyHost = host;
    Http.ProxyPort = port;
    Http.NoProxy = platform::QuerySystemNoProxy();
    const auto credentials = platform::QuerySystemProxyCredentials();
    Http.ProxyUser = credentials ? credentials->User : std::string();
    Http.ProxyPassword = credentials ? credentials->Password : std::string();
}

} // namespace pelto
