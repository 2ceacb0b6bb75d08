/*
 * Converts setting values to text and back with from_chars and fmt, which ignore the locale. The
 * readers never throw: text that does not parse completely gives 0 or false.
 */
#include "settings/ValueText.h"

#include "foundation/AsciiCase.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace pelto {
namespace {

std::string_view TrimAsciiSpace(std::string_view Text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!Text.empty() && isSpace(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && isSpace(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// from_chars takes no leading '+'; a hand-edited file may carry one.
std::string_view DropPlus(std::string_view Text) {
    // "+5" becomes "5", but "+-5" keeps its plus so that from_chars refuses it instead of reading
    // -5.
    if (Text.size() > 1 && Text.front() == '+' && Text[1] != '-')
        Text.remove_prefix(1);
    return Text;
}

bool ParseDouble(std::string_view Text, double& Value) {
    Text = DropPlus(TrimAsciiSpace(Text));
    const char* end = Text.data() + Text.size();
    const auto result = std::from_chars(Text.data(), end, Value, std::chars_format::general);
    // The end check refuses trailing text such as "1.5x"; isfinite refuses "inf" and "nan", which
    // from_chars accepts.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(Value);
}

} // namespace

std::string IntegerToText(int32_t Value) {
    return std::to_string(Value);
}

int32_t TextToInteger(std::string_view Text) {
    Text = DropPlus(TrimAsciiSpace(Text));
    int32_t value = 0;
    const char* end = Text.data() + Text.size();
    const auto result = std::from_chars(Text.data(), end, value);
    // "12abc" stops before the end and 2147483648 is out of range; both give 0.
    return result.ec == std::errc() && result.ptr == end ? value : 0;
}

std::string DoubleToText(double Value) {
    // Fifteen digits write 0.1 as "0.1"; seventeen would give "0.10000000000000001".
    return fmt::format("{:.15g}", Value);
}

double TextToDouble(std::string_view Text) {
    double value = 0;
    return ParseDouble(Text, value) ? value : 0;
}

std::string BooleanToText(bool Value) {
    return Value ? "True" : "False";
}

bool TextToBoolean(std::string_view Text) {
    if (SameTextAscii(Text, "true"))
        return true;
    if (SameTextAscii(Text, "false"))
        return false;
    double number = 0;
    // "0.5" and "-1" are true, "0" and "yes" false.
    return ParseDouble(Text, number) && number != 0;
}

} // namespace pelto
