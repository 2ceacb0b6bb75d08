#pragma once

#include <optional>
#include <string>

namespace pelto::platform {

// The system's proxy list ("host:port", or "http=host:port;ftp=..."), or nothing when
// the system names no proxy.
std::optional<std::string> QuerySystemProxyList();

// The user name and password that the system's proxy setting carries, percent-decoded;
// nothing when it carries none.
struct TProxyCredentials {
    std::string User;
    std::string Password;
};
std::optional<TProxyCredentials> QuerySystemProxyCredentials();

// Hosts that bypass the proxy, comma-separated; empty when none.
std::string QuerySystemNoProxy();

} // namespace pelto::platform
