#include "tests/support/OutputLines.h"

#include <optional>
#include <sstream>

namespace pelto::test {
namespace {

std::optional<std::string> FirstLineWith(const std::string& Text,
                                         const std::vector<std::string>& Parts) {
    std::istringstream lines(Text);
    for (std::string line; std::getline(lines, line);) {
        bool all = true;
        for (const std::string& part : Parts)
            all = all && line.find(part) != std::string::npos;
        if (all)
            return line;
    }
    return std::nullopt;
}

} // namespace

std::string LineWith(const std::string& Text, const std::vector<std::string>& Parts) {
    return FirstLineWith(Text, Parts).value_or(std::string());
}

bool HasLine(const std::string& Text, const std::vector<std::string>& Parts) {
    return FirstLineWith(Text, Parts).has_value();
}

} // namespace pelto::test
