#include "update/catalogues/TextLines.h"

#include "foundation/Utf8.h"

namespace pelto {
namespace {

std::string DecodeUtf16(std::string_view Bytes, bool BigEndian) {
    std::u16string units(Bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(Bytes[2 * i]);
        const auto second = static_cast<unsigned char>(Bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(BigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return Utf16ToUtf8(units);
}

} // namespace

std::vector<std::string> TextToLines(std::string_view Body) {
    std::string text;
    if (Body.substr(0, 3) == "\xEF\xBB\xBF")
        text = Body.substr(3);
    else if (Body.substr(0, 2) == "\xFF\xFE")
        text = DecodeUtf16(Body.substr(2), false);
    else if (Body.substr(0, 2) == "\xFE\xFF")
        text = DecodeUtf16(Body.substr(2), true);
    else
        text = Body;

    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

} // namespace pelto
