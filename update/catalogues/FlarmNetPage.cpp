#include "update/catalogues/FlarmNetPage.h"

#include "foundation/AsciiCase.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "update/catalogues/TextLines.h"
#include "update/download/StreamToText.h"

#include <algorithm>

namespace pelto {

bool IsFlarmNetFileName(std::string_view Name) {
    if (Name.size() != 12)
        return false;
    const std::string_view number = Name.substr(0, 8);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return std::all_of(number.begin(), number.end(), digit) &&
           number.find_first_not_of('0') != std::string_view::npos &&
           SameTextAscii(Name.substr(8), ".fln");
}

std::string FlarmFileFromPage(const std::string& Page) {
    std::string text;
    for (const std::string& line : TextToLines(Page)) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    static constexpr std::string_view marker = "<a href=\"";
    const size_t found = text.find(marker);
    if (found == std::string::npos)
        return {};
    std::string name = text.substr(found + marker.size(), 12);
    if (IsFlarmNetFileName(name))
        return name;
    // Anything else would be written into the device's Radar folder in place of its files.
    WriteLog(Format("No latest FlarmNet file: the FlarmNet page names \"%s\"", StreamToText(name)));
    return {};
}

} // namespace pelto
