#include "settings/platform/SystemLanguage.h"

#include "foundation/platform/WideText.h"

#include <windows.h>

#include <string_view>

namespace pelto::platform {
namespace {

// "de-DE" as gettext names it, "de_DE"; a script ("sr-Latn-RS") and a sort order
// ("de-DE_phoneb") say nothing of the catalogue and are left out.
std::string GettextName(std::string_view Name) {
    Name = Name.substr(0, Name.find('_'));
    const size_t first = Name.find('-');
    const std::string_view language = Name.substr(0, first);
    if (first == std::string_view::npos)
        return std::string(language);
    const std::string_view region = Name.substr(Name.rfind('-') + 1);
    const bool isRegion =
        region.size() == 2 || (region.size() == 3 && region[0] >= '0' && region[0] <= '9');
    return isRegion ? std::string(language) + "_" + std::string(region) : std::string(language);
}

} // namespace

// The user's regional setting, as the design's translation facility reads it; the
// invariant locale (an empty name) asks for no translation.
std::vector<std::string> SystemLanguageNames() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    if (length <= 1)
        return {};
    const std::string gettext =
        GettextName(Utf8FromWide(std::wstring_view(name, static_cast<size_t>(length - 1))));
    if (gettext.empty())
        return {};
    return {gettext};
}

} // namespace pelto::platform
