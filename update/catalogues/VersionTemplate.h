#pragma once

#include <istream>
#include <stdexcept>
#include <string>

namespace pelto {

// A text that is not a number.
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The value of Key in a version list: on the first line that contains Key, the text between
// the first double quote and the next one, the closing quote searched for without the line's
// last character; "0" when no line holds Key. Reads Stream from its start. Any thread.
std::string GetTemplateValue(std::istream& Stream, const std::string& Key);

// GetTemplateValue as a number with a point as decimal separator; EConvertError otherwise.
double GetTemplateNumber(std::istream& Stream, const std::string& Key);

} // namespace pelto
