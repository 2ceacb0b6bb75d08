#pragma once

#include "update/catalogues/AirspaceList.h"
#include "update/catalogues/CatalogueFetch.h"

#include <string>
#include <vector>

namespace pelto {

// The vendor's airspace catalogue: the latest file per region, e.g. "Alps_2013-06-01.cub"
// (region key, one separator, a yyyy-mm-dd date, ".cub"). Names that could leave their
// folder are refused. Fetched within the refresh Fetch; empty when the fetch failed. Blocks
// the calling thread.
std::vector<std::string> GetLatestAirspaces(const TCatalogueFetch& Fetch);

} // namespace pelto
