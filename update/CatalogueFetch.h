#pragma once

#include <string>

namespace pelto {

// Largest catalogue body accepted; a longer one fails the fetch.
constexpr size_t CatalogueSizeLimit = 4 * 1024 * 1024;

// One GET of URL into Body on a client of its own, with the system proxy. False when no
// complete answer arrived; never raises.
bool FetchCatalogue(const std::string& URL, std::string& Body);

} // namespace pelto
