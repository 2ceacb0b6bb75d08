#pragma once

#include <string>
#include <string_view>

namespace pelto {

// Resolves Reference (absolute, or relative as in a Location header) against Base.
// Empty when either cannot be understood.
std::string ResolveUrl(const std::string& Base, const std::string& Reference);

// Percent-encodes every byte but letters, digits and "-._~", so that Text stays one
// path segment of a URL.
std::string EscapeUrlSegment(const std::string& Text);

// Url without its login ("user:password@"), as it may be logged or shown. A password
// may hold an unencoded '/', '?', '#' or '@', so the login is taken to end at the last
// '@' of the whole text: none of it remains, at the price of a shortened text for an
// address that holds a raw '@' in its path or query (names from servers are escaped).
std::string UrlWithoutLogin(std::string_view Url);

} // namespace pelto
