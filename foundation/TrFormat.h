#pragma once

#include "foundation/Format.h"
#include "foundation/Translate.h"

#include <exception>
#include <string>
#include <string_view>

namespace pelto {

// Whether a translated printf format asks only for what the original does: every
// conversion names an argument the original converts, with a conversion of the same kind
// (integer, character, floating point, text, pointer), and no width or precision is out
// of all proportion. Translations are data from files; one that does not fit is not used.
bool FormatFits(std::string_view Original, std::string_view Translated);

// Formats the translation of FormatText with the arguments, or FormatText itself when the
// translation does not fit it.
template <typename... Args> std::string TrFormat(std::string_view FormatText, const Args&... args) {
    const std::string translated = Tr(FormatText);
    if (translated != FormatText && FormatFits(FormatText, translated)) {
        try {
            return fmt::sprintf(translated, args...);
        } catch (const std::exception&) {
            // Falls back to the original below.
        }
    }
    return Format(FormatText, args...);
}

} // namespace pelto
