/*
 * Checks an address with a small state machine that reads one decoded character at a time. A
 * character without a transition ends the test at once, and the state reached at the end decides.
 */
#include "foundation/EmailAddress.h"

#include "foundation/Utf8.h"

#include <cstring>

namespace pelto {
namespace {

bool IsLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsLetterOrDigit(char32_t c) {
    return IsLetter(c) || (c >= '0' && c <= '9');
}
bool IsAtom(char32_t c) {
    if (IsLetterOrDigit(c) || (c >= 0x80 && c <= 0xFF) || c == '`')
        return true;
    // Zero is excluded first because strchr would find the string's terminator.
    return c != 0 && c < 0x80 && std::strchr("!#$%&'*+-=?^_{|}~", static_cast<char>(c));
}

} // namespace

bool IsValidEmailAddress(std::string_view Text) {
    std::u32string chars;
    if (!DecodeUtf8(Text, chars))
        return false;
    int state = 0;
    int dots = 0;
    for (char32_t c : chars) {
        if (c > 0xFF)
            return false;
        int next = -1;
        // States 0 to 5 are the part before the '@': start, atom, quoted text, after a backslash,
        // after the closing quote, after a dot. 6 to 8 are the domain: label start, inside a
        // label, after a hyphen.
        switch (state) {
        case 0:
            next = IsAtom(c) ? 1 : c == '"' ? 2 : -1;
            break;
        case 1:
            next = c == '@' ? 6 : c == '.' ? 5 : IsAtom(c) ? 1 : -1;
            break;
        case 2:
            next = c == '"' ? 4 : c == '\\' ? 3 : c == '\r' ? -1 : 2;
            break;
        case 3:
            next = 2;
            break;
        case 4:
            next = c == '@' ? 6 : c == '.' ? 5 : -1;
            break;
        case 5:
            next = IsAtom(c) ? 1 : c == '"' ? 2 : -1;
            break;
        case 6:
            next = IsLetter(c) ? 7 : -1;
            break;
        case 7:
            if (c == '.')
                ++dots;
            next = c == '.' ? 6 : c == '-' ? 8 : IsLetterOrDigit(c) ? 7 : -1;
            break;
        case 8:
            next = IsLetterOrDigit(c) ? 7 : c == '-' ? 8 : -1;
            break;
        }
        if (next < 0)
            return false;
        state = next;
    }
    // A domain ending in a dot or hyphen stops in 6 or 8 and fails; "a@b" reaches 7 but has no
    // dot.
    return state == 7 && dots >= 1;
}

} // namespace pelto
