#pragma once

#include <string_view>

namespace pelto {

// Comparisons that ignore the case of the ASCII letters alone, as names on a medium,
// digests, URL schemes and protocol words are compared; other bytes must be equal.

bool SameTextNoCase(std::string_view A, std::string_view B);
bool StartsWithNoCase(std::string_view Text, std::string_view Prefix);

} // namespace pelto
