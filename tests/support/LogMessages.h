#pragma once

#include <string>
#include <vector>

namespace pelto::test {

// The messages of a log text, one per line, without the time stamps ("<stamp>: ").
inline std::vector<std::string> LogMessages(const std::string& Text) {
    std::vector<std::string> messages;
    for (size_t start = 0; start < Text.size();) {
        size_t end = Text.find("\r\n", start);
        if (end == std::string::npos)
            end = Text.size();
        const std::string line = Text.substr(start, end - start);
        const size_t stamp = line.find(": ");
        messages.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
        start = end + 2;
    }
    return messages;
}

} // namespace pelto::test
