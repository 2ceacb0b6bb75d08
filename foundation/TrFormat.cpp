/*
 * Decides whether a translated printf format can take the arguments meant for the original. A
 * scanner walks each text and turns its conversions into pairs of argument number and kind;
 * FormatFits then looks up the translation's pairs among the original's. The first conversion that
 * cannot be accepted fails the whole scan, and a failed scan of either text makes the answer no.
 */
#include "foundation/TrFormat.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace pelto {
namespace {

// A translation may pad a field, but not into megabytes of blanks.
constexpr unsigned MaxFieldWidth = 64;

enum class TArgKind { Integer, Character, Floating, Text, Pointer };

struct TConversion {
    unsigned Argument; // 1-based
    TArgKind Kind;
};

// Sees only the final letter. Length modifiers are skipped before it is called, so %d and %lld are
// the same kind.
std::optional<TArgKind> KindOf(char Conversion) {
    switch (Conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        return TArgKind::Integer;
    case 'c':
        return TArgKind::Character;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return TArgKind::Floating;
    case 's':
        return TArgKind::Text;
    case 'p':
        return TArgKind::Pointer;
    default: // includes 'n', which writes through its argument
        return std::nullopt;
    }
}

// Good for one Scan: the position, the numbering mode and the sequential counter run on from
// construction and are not reset.
class TFormatScanner {
  public:
    explicit TFormatScanner(std::string_view Text) : FText(Text) {}

    // The conversions in argument terms; nullopt when the format is not one we accept.
    std::optional<std::vector<TConversion>> Scan() {
        std::vector<TConversion> conversions;
        while (FPos < FText.size()) {
            if (FText[FPos++] != '%')
                continue;
            if (Peek() == '%') {
                ++FPos;
                continue;
            }
            if (!ScanConversion(conversions))
                return std::nullopt;
        }
        return conversions;
    }

  private:
    // The '\0' at the end matches none of the characters tested for, so the loops stop there
    // without bounds checks, and a format ending in a lone '%' fails in KindOf.
    char Peek() const { return FPos < FText.size() ? FText[FPos] : '\0'; }

    // Reads a run of digits; false when there is none. Large numbers saturate.
    bool Digits(unsigned& Value) {
        const size_t start = FPos;
        Value = 0;
        // The cap keeps the next multiplication by ten within unsigned.
        while (Peek() >= '0' && Peek() <= '9')
            Value = std::min(Value * 10 + unsigned(FText[FPos++] - '0'), 1000000u);
        return FPos > start;
    }

    // "n$" argument numbers; all or none of a format's conversions use them.
    bool Positional(unsigned& Argument) {
        const size_t start = FPos;
        unsigned number = 0;
        if (Digits(number) && Peek() == '$' && number > 0) {
            ++FPos;
            Argument = number;
            return true;
        }
        // Digits without a '$' are a width or a 0 flag, so they are given back: the 5 in "%5d" is
        // read again by Field.
        FPos = start;
        return false;
    }

    // The first argument taken fixes the mode, and a later one of the other mode fails. "%1$s %s"
    // is refused at its second conversion.
    bool NextArgument(bool Numbered, unsigned Number, unsigned& Argument) {
        const int mode = Numbered ? 1 : 2;
        if (FMode != 0 && FMode != mode)
            return false;
        FMode = mode;
        Argument = Numbered ? Number : ++FSequential;
        return true;
    }

    // Width or precision: digits, or '*' taking an Integer argument.
    bool Field(std::vector<TConversion>& Conversions) {
        if (Peek() == '*') {
            ++FPos;
            unsigned number = 0;
            const bool numbered = Positional(number);
            unsigned argument = 0;
            if (!NextArgument(numbered, number, argument))
                return false;
            Conversions.push_back({argument, TArgKind::Integer});
            return true;
        }
        unsigned value = 0;
        // No digits at all is fine, as in "%d" or "%.f"; "%64d" passes and "%65d" does not.
        return !Digits(value) || value <= MaxFieldWidth;
    }

    bool ScanConversion(std::vector<TConversion>& Conversions) {
        unsigned number = 0;
        const bool numbered = Positional(number);
        while (Peek() == '-' || Peek() == '+' || Peek() == ' ' || Peek() == '#' || Peek() == '0')
            ++FPos;
        if (!Field(Conversions))
            return false;
        if (Peek() == '.') {
            ++FPos;
            if (!Field(Conversions))
                return false;
        }
        while (Peek() == 'h' || Peek() == 'l' || Peek() == 'L' || Peek() == 'j' || Peek() == 'z' ||
               Peek() == 't')
            ++FPos;
        const std::optional<TArgKind> kind = KindOf(Peek());
        if (!kind)
            return false;
        ++FPos;
        // Taken after width and precision because printf consumes them in that order: "%*.*f" uses
        // arguments 1 and 2 as integers and 3 as the floating value.
        unsigned argument = 0;
        if (!NextArgument(numbered, number, argument))
            return false;
        Conversions.push_back({argument, *kind});
        return true;
    }

    std::string_view FText;
    size_t FPos = 0;
    int FMode = 0; // 0 unknown, 1 numbered, 2 sequential
    unsigned FSequential = 0;
};

} // namespace

bool FormatFits(std::string_view Original, std::string_view Translated) {
    const auto original = TFormatScanner(Original).Scan();
    const auto translated = TFormatScanner(Translated).Scan();
    if (!original || !translated)
        return false;
    std::map<unsigned, TArgKind> kinds;
    for (const TConversion& conversion : *original)
        kinds.emplace(conversion.Argument, conversion.Kind);
    // Arguments may be reordered, repeated or dropped. For "%d %s", "%2$s %1$d" fits, while "%s
    // %d" fails because argument 1 is an integer there.
    for (const TConversion& conversion : *translated) {
        const auto found = kinds.find(conversion.Argument);
        if (found == kinds.end() || found->second != conversion.Kind)
            return false;
    }
    return true;
}

} // namespace pelto
