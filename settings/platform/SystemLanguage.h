#pragma once

#include <string>
#include <vector>

namespace pelto::platform {

// The user's message languages as locale names ("de_DE.UTF-8", "sl"), most wanted first;
// empty when the user asks for untranslated texts (the "C" or "POSIX" locale).
std::vector<std::string> SystemLanguageNames();

} // namespace pelto::platform
