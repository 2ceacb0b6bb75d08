#include "foundation/PrintableText.h"

#include "foundation/Utf8.h"

namespace pelto {
namespace {

constexpr char Replacement = '.';

bool IsControl(char32_t C) {
    return C < 0x20 || (C >= 0x7F && C <= 0x9F);
}

} // namespace

std::string PrintableText(std::string_view Text) {
    std::string result;
    result.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8At(Text, i, c);
        if (length == 0 || IsControl(c)) {
            result += Replacement;
            i += length == 0 ? 1 : length;
            continue;
        }
        result.append(Text.substr(i, length));
        i += length;
    }
    return result;
}

} // namespace pelto
