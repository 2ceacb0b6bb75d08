#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// The airspace catalogue as text, without the network: its lines, less those that could
// leave their folder (logged), filtered by FilterAirspaceList. Any thread.
std::vector<std::string> AirspaceListFromText(std::string_view Body);

// Keeps only ".cub" entries (case-sensitive) and, per region key, the entry with the latest
// date; on equal dates the earlier line wins, and entries with identical key and date text
// are all kept. A date that does not convert ends the filtering where it stands: the entries
// before it filtered, it and the rest as they were.
void FilterAirspaceList(std::vector<std::string>& List);

} // namespace pelto
