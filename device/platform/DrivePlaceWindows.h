#pragma once

#include "foundation/Utf8Path.h"

#include <filesystem>
#include <string>

namespace pelto::platform {

// The path of a device's place: a drive letter alone ("E", as a device is named) or with its
// colon is that drive's root, never a file of that name in the current folder.
inline std::filesystem::path PlacePath(const std::string& Place) {
    const bool letter = !Place.empty() && ((Place[0] >= 'A' && Place[0] <= 'Z') ||
                                           (Place[0] >= 'a' && Place[0] <= 'z'));
    if (letter && (Place.size() == 1 || (Place.size() == 2 && Place[1] == ':')))
        return PathFromUtf8(Place.substr(0, 1) + ":\\");
    return PathFromUtf8(Place);
}

} // namespace pelto::platform
