#pragma once

#include "foundation/PeltoTypes.h"
#include "update/catalogues/CatalogueFetch.h"
#include "update/catalogues/VersionTemplate.h"

#include <string>

namespace pelto {

// The latest Soarix version per device kind and the latest program version, from the
// vendor's version list, fetched within the refresh Fetch. Both are cleared first; true when the
// list was fetched and all three software versions converted (those converted before a failure keep
// their values).
[[nodiscard]] bool GetLatestVersions(const TCatalogueFetch& Fetch, TPeltoVersions& Versions,
                                     std::string& AppVersion);

} // namespace pelto
