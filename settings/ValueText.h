#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelto {

// The text forms of the settings' value types. They never depend on the user's locale,
// so a file written under one locale reads back the same under any other.

std::string IntegerToText(int32_t Value);
// A whole number in the range of Integer; anything else gives 0.
int32_t TextToInteger(std::string_view Text);

// Up to 15 significant digits, '.' as the decimal separator.
std::string DoubleToText(double Value);
// A finite number with '.' as the decimal separator; anything else gives 0.
double TextToDouble(std::string_view Text);

// "True" or "False".
std::string BooleanToText(bool Value);
// "True"/"False" in any letter case, or a number (non-zero is true); anything else false.
bool TextToBoolean(std::string_view Text);

} // namespace pelto
