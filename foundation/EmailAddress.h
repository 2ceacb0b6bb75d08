#pragma once

#include <string_view>

namespace pelto {

// Syntax test of an e-mail address (UTF-8 text); characters above U+00FF are invalid.
bool IsValidEmailAddress(std::string_view Text);

} // namespace pelto
