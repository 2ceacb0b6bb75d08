#include "foundation/PrintableText.h"

#include "foundation/Utf8.h"

namespace pelto {
namespace {

constexpr char Replacement = '.';

// C0, DEL and C1; the line and paragraph separators, which break lines as LF does; and the
// bidirectional embeddings, overrides and isolates, which reorder what follows them on
// screen (a name that reads as one file type and is another).
bool IsControl(char32_t C) {
    return C < 0x20 || (C >= 0x7F && C <= 0x9F) || C == 0x2028 || C == 0x2029 ||
           (C >= 0x202A && C <= 0x202E) || (C >= 0x2066 && C <= 0x2069);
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
