#pragma once

#include <string>
#include <vector>

namespace pelto {

// The fixed catalogue of region map files, in its order.
std::vector<std::string> GetLatestMaps();

// The combined map file that the region file Name belongs to, when its partners are among
// Files (compared by name part, without regard to case); empty otherwise.
std::string GetCombinedMapName(const std::string& Name, const std::vector<std::string>& Files);

} // namespace pelto
