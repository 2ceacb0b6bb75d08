#pragma once

#include "net/platform/ProxySettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace pelto::platform {

// The Internet settings' proxy texts, as Windows keeps them: a list of proxies, either one
// for every scheme ("host:port") or one per scheme ("http=host:port;https=host:port"),
// separated by ';' or blanks; and a bypass list ("<local>;*.example.com").

// The list with every login taken out of its entries ("http=user:pw@host:port" becomes
// "http=host:port"), so that no login reaches a host name; entries keep their order.
std::string ProxyListWithoutLogins(std::string_view List);

// The login of the proxy that http requests go through (its "http=" entry, or else the
// first entry for every scheme); none when it carries none.
std::optional<TProxyCredentials> ProxyListLogin(std::string_view List);

// The bypass list as libcurl takes it, comma-separated: "*.example.com" becomes
// ".example.com" (the domain and every host in it); "<local>" and other patterns that
// libcurl cannot match are left out, so those hosts go through the proxy.
std::string NoProxyFromBypassList(std::string_view Bypass);

} // namespace pelto::platform
