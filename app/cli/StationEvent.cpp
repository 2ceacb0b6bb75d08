/*
 * Writes an event's fields as one line of text, reads such a line back, and delivers events to a
 * stream and, if the sink found one, the journal. FormatEventLine and ParseEventLine share one
 * grammar: fields parted by blanks, a value put in double quotes when needed, and a backslash
 * before each quote or backslash inside it. A change to one side has to be matched in the other.
 */
#include "app/cli/StationEvent.h"

#include "app/cli/platform/Journal.h"
#include "foundation/PrintableText.h"

#include <cstdlib>
#include <utility>

namespace pelto::cli {
namespace {

// A blank would end a bare value in ParseEventLine, and a quote at its start would open a quoted
// one. A '=' inside a value would be read back correctly either way.
bool NeedsQuotes(const std::string& Value) {
    if (Value.empty())
        return true;
    for (const char c : Value)
        if (c == ' ' || c == '"' || c == '\\' || c == '=' || c == '\t')
            return true;
    return false;
}

std::string Quoted(const std::string& Value) {
    // For example, a"b\c becomes "a\"b\\c".
    std::string out = "\"";
    for (const char c : Value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

bool UnderSystemd() {
    // Exactly "0" turns the journal off; with other values, the empty one included,
    // JournalListening decides.
    if (const char* off = std::getenv("PELTO_JOURNAL"); off && std::string(off) == "0")
        return false;
    return platform::JournalListening();
}

} // namespace

TStationEvent& TStationEvent::Set(const std::string& Name, const std::string& Value) {
    for (auto& field : Fields)
        if (field.first == Name) {
            // Overwritten in place, so a field keeps the position its first Set gave it in the
            // line.
            field.second = Value;
            return *this;
        }
    Fields.emplace_back(Name, Value);
    return *this;
}

std::string TStationEvent::Get(const std::string& Name) const {
    for (const auto& field : Fields)
        if (field.first == Name)
            return field.second;
    // An absent field and one set to nothing look the same to the caller.
    return {};
}

std::string FormatEventLine(const TStationEvent& Event) {
    std::string line;
    for (const auto& [name, raw] : Event.Fields) {
        if (raw.empty())
            continue;
        // Done before quoting, so that the quotes and escapes fit the text that is really written.
        const std::string value = PrintableText(raw);
        if (!line.empty())
            line += ' ';
        line += name + '=' + (NeedsQuotes(value) ? Quoted(value) : value);
    }
    return line;
}

bool ParseEventLine(const std::string& Line, TStationEvent& Event) {
    // Emptied first; after a false return it may still hold the fields read before the bad one.
    Event = {};
    size_t i = 0;
    while (i < Line.size()) {
        while (i < Line.size() && Line[i] == ' ')
            ++i;
        if (i >= Line.size())
            break;
        const size_t equals = Line.find('=', i);
        if (equals == std::string::npos || equals == i)
            return false;
        const std::string name = Line.substr(i, equals - i);
        // A blank here means a word without '=': "found A=1" gives the name "found A" and is
        // refused.
        if (name.find(' ') != std::string::npos)
            return false;
        i = equals + 1;
        std::string value;
        if (i < Line.size() && Line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < Line.size()) {
                char c = Line[i++];
                // The character after a backslash is taken as it is, so an escaped quote does not
                // close the value.
                if (c == '\\' && i < Line.size()) {
                    c = Line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                }
                value += c;
            }
            if (!closed)
                return false;
        } else {
            // npos is the largest size_t, so the last value on the line runs to the line's end.
            const size_t end = std::min(Line.find(' ', i), Line.size());
            value = Line.substr(i, end - i);
            i = end;
        }
        Event.Fields.emplace_back(name, value);
    }
    return !Event.Fields.empty();
}

// The journal is looked for once, here; a sink keeps that answer for its lifetime.
TEventSink::TEventSink(std::FILE* Out) : FOut(Out), FJournal(UnderSystemd()) {}

void TEventSink::Send(const TStationEvent& Event) {
    const std::string line = FormatEventLine(Event);
    std::fprintf(FOut, "%s\n", line.c_str());
    std::fflush(FOut);
    if (!FJournal)
        return;
    std::vector<std::string> entries;
    entries.push_back("MESSAGE=" + line);
    entries.push_back("SYSLOG_IDENTIFIER=pelto-station");
    for (const auto& [name, value] : Event.Fields)
        if (!value.empty())
            entries.push_back(name + '=' + PrintableText(value));
    platform::SendToJournal(std::move(entries));
}

} // namespace pelto::cli
