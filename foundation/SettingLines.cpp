/*
 * Splits settings text into numbered entries, leaving their meaning to the caller.
 */
#include "foundation/SettingLines.h"

#include <sstream>

namespace pelto {

std::string TrimBlanks(const std::string& Text) {
    const size_t first = Text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<TSettingLine> SettingLines(const std::string& Text) {
    std::vector<TSettingLine> result;
    std::istringstream lines(Text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = TrimBlanks(line);
        if (line.empty() || line.front() == '#')
            continue;
        // A line without '=' still yields an entry, carrying just its number.
        TSettingLine entry;
        entry.Number = number;
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            entry.HasKey = true;
            entry.Key = TrimBlanks(line.substr(0, equals));
            // For "key = a=b" the value is " a=b": later '=' signs and leading blanks stay, while
            // trailing blanks went with the trim of the whole line.
            entry.Value = line.substr(equals + 1);
        }
        result.push_back(std::move(entry));
    }
    return result;
}

} // namespace pelto
