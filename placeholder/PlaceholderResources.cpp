/*
 * Looks up placeholder executables by exact, case-sensitive name, and picks that name from a
 * device type. The returned views point at the matching entry's bytes without copying them; a miss
 * gives an empty view.
 */
#include "placeholder/PlaceholderResources.h"

#include "placeholder/PlaceholderData.h"

namespace pelto {

std::string_view GetPlaceholderResource(std::string_view Name) {
    for (const TPlaceholderEntry& entry : GetPlaceholderEntries())
        if (Name == entry.Name)
            return {reinterpret_cast<const char*>(entry.Data), entry.Size};
    return {};
}

std::string_view GetPlaceholderExecutable(TPeltoType Kind) {
    switch (Kind) {
    case otRegular:
        return GetPlaceholderResource("DUMMYEXE");
    case otPara3:
        return GetPlaceholderResource("PARADUMMYEXE");
    case otIGC:
        return GetPlaceholderResource("IGCDUMMYEXE");
    default:
        return {};
    }
}

} // namespace pelto
