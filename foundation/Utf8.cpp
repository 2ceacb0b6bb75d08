/*
 * Converts between UTF-8 and UTF-16 by way of whole code points. DecodeUtf8At holds the validity
 * rules, DecodeUtf8 repeats it over a text and Utf8ToUtf16 builds on that, while Utf16ToUtf8 joins
 * surrogate pairs itself and encodes through AppendUtf8. The decoders report bad input; the two
 * converters replace it.
 */
#include "foundation/Utf8.h"

namespace pelto {
namespace {

// Does not check its input: the caller passes no surrogate and nothing above 0x10FFFF. U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

size_t DecodeUtf8At(std::string_view Text, size_t Pos, char32_t& Out) {
    if (Pos >= Text.size())
        return 0;
    const auto lead = static_cast<unsigned char>(Text[Pos]);
    size_t extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        return 0;
    }
    // Pos is below the size here, so the subtraction cannot wrap. The lead byte counts too, hence
    // >= and not >.
    if (extra >= Text.size() - Pos)
        return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(Text[Pos + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by the number of extra bytes: the smallest value that needs that length. C0 80
    // decodes to 0, which is below 0x80, and is refused as overlong.
    static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    Out = c;
    return extra + 1;
}

// On false, Out still holds the characters before the bad sequence.
bool DecodeUtf8(std::string_view Text, std::u32string& Out) {
    Out.clear();
    for (size_t i = 0; i < Text.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8At(Text, i, c);
        if (length == 0)
            return false;
        Out += c;
        i += length;
    }
    return true;
}

std::string Utf16ToUtf8(std::u16string_view Text) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        char32_t c = Text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
            Text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view Text) {
    std::u16string out;
    std::u32string chars;
    // One bad sequence sends the whole text down this path, where a valid two-byte character also
    // turns into two U+FFFD.
    if (!DecodeUtf8(Text, chars)) {
        // Malformed input: keep what is plain ASCII, replace the rest.
        for (char ch : Text)
            out += static_cast<unsigned char>(ch) < 0x80 ? static_cast<char16_t>(ch) : u'\uFFFD';
        return out;
    }
    for (char32_t c : chars) {
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace pelto
