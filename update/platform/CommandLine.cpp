#include "update/platform/CommandLine.h"

namespace pelto::platform {
namespace {

void AppendQuoted(std::string& Line, const std::string& Word) {
    if (!Word.empty() && Word.find_first_of(" \t\n\v\"") == std::string::npos) {
        Line += Word;
        return;
    }
    Line += '"';
    size_t backslashes = 0;
    for (const char c : Word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote.
        Line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        Line += c;
    }
    // The closing quote follows: the backslashes before it are doubled.
    Line.append(backslashes * 2, '\\');
    Line += '"';
}

} // namespace

std::string WindowsCommandLine(const std::vector<std::string>& Words) {
    std::string line;
    for (const std::string& word : Words) {
        if (!line.empty())
            line += ' ';
        AppendQuoted(line, word);
    }
    return line;
}

} // namespace pelto::platform
