#pragma once

#include "foundation/PeltoTypes.h"

#include <string_view>

namespace pelto {

// The complete placeholder executable stored under Name ("DUMMYEXE", "PARADUMMYEXE",
// "IGCDUMMYEXE"); empty for any other name.
std::string_view GetPlaceholderResource(std::string_view Name);

// The placeholder whose version resource identifies Kind; empty for otUnknown.
std::string_view GetPlaceholderExecutable(TPeltoType Kind);

} // namespace pelto
