#pragma once

#include <string>
#include <vector>

namespace pelto::test {

// The first line of Text that holds every one of Parts (an event line of the station, a line
// of a log); empty when none does.
std::string LineWith(const std::string& Text, const std::vector<std::string>& Parts);
// Whether one line of Text holds every one of Parts.
bool HasLine(const std::string& Text, const std::vector<std::string>& Parts);

} // namespace pelto::test
