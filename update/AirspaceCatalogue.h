#pragma once

#include <string>
#include <vector>

namespace pelto {

// The vendor's airspace catalogue: the latest file per region, e.g. "Alps_2013-06-01.cub"
// (region key, one separator, a yyyy-mm-dd date, ".cub"). Names that could leave their
// folder are refused. Empty when the fetch failed.
std::vector<std::string> GetLatestAirspaces();

// Keeps only ".cub" entries (case-sensitive) and, per region key, the entry with the latest
// date; on equal dates the earlier line wins, and entries with identical key and date text
// are all kept. A date that does not convert ends the filtering where it stands.
void FilterAirspaceList(std::vector<std::string>& List);

} // namespace pelto
