#pragma once

#include <string>

namespace pelto {

// Resolves Reference (absolute, or relative as in a Location header) against Base.
// Empty when either cannot be understood.
std::string ResolveUrl(const std::string& Base, const std::string& Reference);

// Percent-encodes every byte but letters, digits and "-._~", so that Text stays one
// path segment of a URL.
std::string EscapeUrlSegment(const std::string& Text);

} // namespace pelto
