#include "settings/platform/SystemLanguage.h"

#include <cstdlib>
#include <string_view>

namespace pelto::platform {
namespace {

std::string_view Environment(const char* Name) {
    const char* value = std::getenv(Name);
    return value ? value : "";
}

} // namespace

// The gettext convention: the first set of LC_ALL, LC_MESSAGES and LANG names the locale;
// LANGUAGE, a list separated by ':', goes before it unless that locale is "C".
std::vector<std::string> SystemLanguageNames() {
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = Environment(name);
        if (!locale.empty())
            break;
    }
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return {};

    std::vector<std::string> names;
    std::string_view list = Environment("LANGUAGE");
    while (!list.empty()) {
        const size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        if (!entry.empty())
            names.emplace_back(entry);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    names.emplace_back(locale);
    return names;
}

} // namespace pelto::platform
