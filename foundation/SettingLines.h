#pragma once

#include <string>
#include <vector>

namespace pelto {

// One line of a small settings file of "key = value" lines.
struct TSettingLine {
    int Number = 0;      // counted from 1, blank lines and comments included
    bool HasKey = false; // false for a line without '=': its text is never kept
    std::string Key;     // without surrounding blanks
    std::string Value;   // as written after the first '=' (blanks kept)
};

// The lines of Text that say something: blank lines and comments ('#') left out.
std::vector<TSettingLine> SettingLines(const std::string& Text);

// Text without blanks, tabs and line ends at either end.
std::string TrimBlanks(const std::string& Text);

} // namespace pelto
