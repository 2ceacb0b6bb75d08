/*
 * Reads station.conf line by line over a set of defaults, so a file that cannot be opened simply
 * yields the defaults. Each line is cut at its comment, trimmed and split at the first '='. A line
 * that is not understood is logged with its number and changes nothing, and when a key is repeated
 * the last good value wins.
 */
#include "app/cli/StationSettings.h"

#include "foundation/Log.h"
#include "foundation/Utf8Path.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace pelto::cli {
namespace {

std::string Trimmed(const std::string& Text) {
    // '\r' counts as blank, so a file with Windows line ends reads the same.
    const size_t first = Text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return Text.substr(first, Text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Words(const std::string& Text) {
    std::istringstream in(Text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A whole number of seconds, more than none.
bool ReadSeconds(const std::string& Text, int& Seconds) {
    int value = 0;
    // The whole text must be used up: "60s" stops at the 's' and is refused, as is a number too
    // large for int. Seconds is written only on success, which keeps the earlier value.
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size() || value <= 0)
        return false;
    Seconds = value;
    return true;
}

} // namespace

TStationSettings TStationSettings::Load(const std::string& Folder) {
    TStationSettings settings;
    const std::string path = Folder + "/station.conf";
    std::ifstream file(PathFromUtf8(path));
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        // The comment is cut before anything is split, so no value can hold a '#'. Without one,
        // find gives npos and substr keeps the whole line.
        line = Trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const size_t equals = line.find('=');
        const std::string key = Trimmed(line.substr(0, equals));
        const std::string value =
            equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
        // Without a '=' each key test below fails and the line ends in the last branch.
        bool understood = equals != std::string::npos;
        if (understood && key == "done-command") {
            // An empty value is accepted here and clears the command.
            settings.DoneCommand = value;
        } else if (understood && key == "done-timeout") {
            understood = ReadSeconds(value, settings.DoneTimeoutSeconds);
        } else if (understood && key == "unmount-timeout") {
            understood = ReadSeconds(value, settings.UnmountTimeoutSeconds);
        } else if (understood && key == "mount") {
            understood = value == "yes" || value == "no";
            if (understood)
                settings.Mount = value == "yes";
        } else if (understood && key == "mount-labels") {
            settings.MountLabels = Words(value);
        } else {
            understood = false;
        }
        if (!understood)
            WriteLog(path + ":" + std::to_string(number) + ": not understood, ignored: " + line);
    }
    return settings;
}

} // namespace pelto::cli
