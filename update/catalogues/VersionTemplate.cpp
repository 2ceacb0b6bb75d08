#include "update/catalogues/VersionTemplate.h"

#include "foundation/Format.h"
#include "foundation/Log.h"
#include "update/catalogues/TextLines.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace pelto {

std::string GetTemplateValue(std::istream& Stream, const std::string& Key) {
    std::string result = "0";
    try {
        Stream.clear();
        Stream.seekg(0);
        const std::string body{std::istreambuf_iterator<char>(Stream),
                               std::istreambuf_iterator<char>()};
        for (const std::string& line : TextToLines(body)) {
            if (line.find(Key) == std::string::npos)
                continue;
            const size_t quote = line.find('"');
            const size_t start = quote == std::string::npos ? 0 : quote + 1;
            const size_t end = line.empty() ? 0 : line.size() - 1;
            const std::string rest = start < end ? line.substr(start, end - start) : "";
            const size_t close = rest.find('"');
            return close == std::string::npos ? "" : rest.substr(0, close);
        }
    } catch (const std::exception& error) {
        // an unreadable stream leaves "0"
        WriteLog(Format("Version list not read: %s", error.what()));
    }
    return result;
}

double GetTemplateNumber(std::istream& Stream, const std::string& Key) {
    const std::string value = GetTemplateValue(Stream, Key);
    const size_t first = value.find_first_not_of(' ');
    const size_t last = value.find_last_not_of(' ');
    double number = 0;
    if (first != std::string::npos) {
        const char* begin = value.data() + first;
        const char* end = value.data() + last + 1;
        const auto [stop, error] = std::from_chars(begin, end, number);
        if (error == std::errc() && stop == end && std::isfinite(number))
            return number;
    }
    throw EConvertError("'" + value + "' is not a valid floating point value");
}

} // namespace pelto
