// The user's Internet settings, read as the design does: WinINet's proxy information with
// no Internet handle.
#include "net/platform/ProxySettings.h"

#include "foundation/platform/WideText.h"
#include "net/platform/ProxyList.h"

#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <vector>

namespace pelto::platform {
namespace {

struct TProxyInfo {
    std::string List;
    std::string Bypass;
};

// Nothing when the query fails or the settings name no proxy (direct, or a script).
std::optional<TProxyInfo> QueryProxyInfo() {
    // The design's 4096 bytes, more when the settings need them.
    std::vector<unsigned char> buffer(4096);
    DWORD size = static_cast<DWORD>(buffer.size());
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &size)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size())
            return std::nullopt;
        buffer.resize(size);
        if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &size))
            return std::nullopt;
    }
    if (size < sizeof(INTERNET_PROXY_INFO))
        return std::nullopt;
    INTERNET_PROXY_INFO info{};
    std::memcpy(&info, buffer.data(), sizeof info);
    if (info.dwAccessType != INTERNET_OPEN_TYPE_PROXY || !info.lpszProxy)
        return std::nullopt;
    TProxyInfo proxy;
    proxy.List = Utf8FromWide(reinterpret_cast<const wchar_t*>(info.lpszProxy));
    if (info.lpszProxyBypass)
        proxy.Bypass = Utf8FromWide(reinterpret_cast<const wchar_t*>(info.lpszProxyBypass));
    return proxy;
}

} // namespace

std::optional<std::string> QuerySystemProxyList() {
    const std::optional<TProxyInfo> info = QueryProxyInfo();
    if (!info)
        return std::nullopt;
    std::string list = ProxyListWithoutLogins(info->List);
    if (list.empty())
        return std::nullopt;
    return list;
}

std::optional<TProxyCredentials> QuerySystemProxyCredentials() {
    const std::optional<TProxyInfo> info = QueryProxyInfo();
    return info ? ProxyListLogin(info->List) : std::nullopt;
}

std::string QuerySystemNoProxy() {
    const std::optional<TProxyInfo> info = QueryProxyInfo();
    return info ? NoProxyFromBypassList(info->Bypass) : std::string();
}

} // namespace pelto::platform
