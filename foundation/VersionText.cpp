#include "foundation/VersionText.h"

#include <charconv>

namespace pelto {

std::string FormatVersion(double Value) {
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::general, 15);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    const auto point = text.find('.');
    if (point == std::string::npos) {
        // An exponent form has no room for a decimal part; keep it as it is.
        if (text.find_first_of("eEn") == std::string::npos)
            text += ".0";
    } else if (text.size() - point - 1 > 2 && text.find('e', point) == std::string::npos) {
        text.resize(point + 3);
    }
    return text;
}

} // namespace pelto
