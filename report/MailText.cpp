/*
 * Screens text meant for mail by decoding it to code points first, so a C1 control such as U+0085
 * is caught although UTF-8 spells it C2 85.
 */
#include "report/MailText.h"

#include "foundation/EmailAddress.h"
#include "foundation/Utf8.h"

#include <string>

namespace pelto {

bool HasControlCharacter(std::string_view Text) {
    std::u32string chars;
    if (!DecodeUtf8(Text, chars))
        return true;
    for (const char32_t c : chars)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return true;
    return false;
}

bool IsSafeMailAddress(std::string_view Address) {
    return !HasControlCharacter(Address) && IsValidEmailAddress(Address);
}

} // namespace pelto
