#pragma once

#include <string>
#include <string_view>

namespace pelto {

using TTranslateHook = std::string (*)(std::string_view Text);

// Every user-visible text goes through Tr. Until a translation facility installs its
// hook, Tr returns its input.
void SetTranslateHook(TTranslateHook Hook);
std::string Tr(std::string_view Text);

} // namespace pelto
