#pragma once

#include <string>
#include <string_view>

namespace pelto::platform {

// The Windows back ends speak UTF-16 to the system and UTF-8 to the rest of the program.
// A path goes through PathFromUtf8 (its c_str() is the wide text); every other text that
// crosses (labels, registry values, messages) through these two. Invalid input becomes
// U+FFFD, never a cut text.
std::wstring WideFromUtf8(std::string_view Utf8);
std::string Utf8FromWide(std::wstring_view Wide);

} // namespace pelto::platform
