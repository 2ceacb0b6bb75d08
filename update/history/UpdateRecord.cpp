/*
 * Turns update records into lines of tab-separated fields and reads them back, tolerating damage.
 * On the way out, free text passes through FieldText, which leaves no tab or line break in it; on
 * the way in, Fields splits a line first and FieldValue decodes each piece after. Reading builds a
 * record only if its lines run from "entry" to "end" without one that doesn't fit. There is no
 * shared state: the caller holds the lines and the position in them.
 */
#include "update/history/UpdateRecord.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <fmt/chrono.h>
#include <fmt/format.h>

namespace pelto {
namespace {

// The one list behind IsKeptKind and KeptKindOfWord, so what is kept and what can be read back
// stay the same set.
constexpr TUpdateType KeptKinds[] = {utVersion, utAirspace, utFlarm, utMaps};

// Fields of a line, split at tabs.
std::vector<std::string> Fields(const std::string& Line) {
    // The result has at least one element, even for an empty line, which is why ReadRecord may
    // look at the first field unchecked. Adjacent tabs give an empty field between them.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = Line.find('\t', start);
        // At the last field tab is npos; the count is then huge and substr cuts it to the rest of
        // the line.
        fields.push_back(FieldValue(Line.substr(start, tab - start)));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// A size or digest that the file holds: digits only, or nullopt.
std::optional<int64_t> SizeOfField(const std::string& Text) {
    // At most 18 digits, since every such number fits int64_t and stoll cannot throw; a sign or a
    // blank is refused too.
    if (Text.empty() || Text.size() > 18 || Text.find_first_not_of("0123456789") != Text.npos)
        return std::nullopt;
    return std::stoll(Text);
}

// The order of fields here is the one FileOfFields expects; change both together.
std::string FileLine(const char* Word, const TRecordedFile& File) {
    return fmt::format("{}\t{}\t{}\t{}\t{}\n", Word, File.Size, FieldText(File.Sha256),
                       FieldText(File.Stored), FieldText(File.Path));
}

std::optional<TRecordedFile> FileOfFields(const std::vector<std::string>& Fields) {
    if (Fields.size() != 5)
        return std::nullopt;
    const std::optional<int64_t> size = SizeOfField(Fields[1]);
    // Digest and stored name may be empty, the path may not.
    if (!size || Fields[4].empty())
        return std::nullopt;
    return TRecordedFile{Fields[4], *size, Fields[2], Fields[3]};
}

} // namespace

std::string RecordTimeNow() {
    // Whole seconds in UTC with fixed widths, so comparing two such texts as strings compares
    // their times.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(now));
}

bool IsKeptKind(TUpdateType Kind) {
    for (TUpdateType kind : KeptKinds)
        if (kind == Kind)
            return true;
    return false;
}

std::optional<TUpdateType> KeptKindOfWord(const std::string& Word) {
    for (TUpdateType kind : KeptKinds)
        if (UpdateTypeLogName(kind) == Word)
            return kind;
    return std::nullopt;
}

std::string FieldText(const std::string& Value) {
    std::string text;
    for (const char c : Value) {
        const auto byte = static_cast<unsigned char>(c);
        // Escaping '%' itself keeps the coding reversible: "5%" becomes "5%25", a tab "%09". Bytes
        // from 0x80 up pass unchanged, so UTF-8 stays readable.
        if (byte < 0x20 || byte == 0x7F || c == '%')
            text += fmt::format("%{:02X}", byte);
        else
            text += c;
    }
    return text;
}

std::string FieldValue(const std::string& Text) {
    std::string value;
    const auto hex = [](char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; };
    for (size_t i = 0; i < Text.size(); ++i) {
        // A '%' without two hex digits after it is taken literally, so "5%" or "%zz" comes back as
        // it stands instead of failing.
        if (Text[i] == '%' && i + 2 < Text.size() && hex(Text[i + 1]) && hex(Text[i + 2])) {
            value += static_cast<char>(std::stoi(Text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            value += Text[i];
        }
    }
    return value;
}

std::string RecordText(const TUpdateRecord& Record) {
    std::string text =
        fmt::format("entry\t{}\t{}\t{}\n", FieldText(Record.Time), UpdateTypeLogName(Record.Kind),
                    Record.Restore ? "restore" : "update");
    for (const TRecordedFile& file : Record.Replaced)
        text += FileLine("replaced", file);
    for (const TRecordedFile& file : Record.Installed)
        text += FileLine("installed", file);
    text += fmt::format("outcome\t{}\n", FieldText(Record.Outcome));
    if (!Record.Kept.empty())
        text += fmt::format("kept\t{}\n", FieldText(Record.Kept));
    return text + "end\n";
}

std::optional<TUpdateRecord> ReadRecord(const std::vector<std::string>& Lines, size_t& Next) {
    // A record that is cut or mangled is passed over up to the next one.
    while (Next < Lines.size()) {
        // Next moves past the line before it is judged, so every pass of the outer loop makes
        // progress.
        std::vector<std::string> head = Fields(Lines[Next++]);
        if (head.size() != 4 || head[0] != "entry")
            continue;
        const std::optional<TUpdateType> kind = KeptKindOfWord(head[2]);
        if (!kind || (head[3] != "restore" && head[3] != "update"))
            continue;
        TUpdateRecord record{head[1], *kind, head[3] == "restore", {}, {}, {}, {}};
        bool whole = false;
        while (Next < Lines.size() && !whole) {
            const std::vector<std::string> fields = Fields(Lines[Next]);
            // Next stays on this line, so that the outer loop reads it as the head of the
            // following record.
            if (fields[0] == "entry")
                break; // the next record: this one was cut
            ++Next;
            if (fields[0] == "end") {
                whole = true;
            } else if (fields[0] == "replaced" || fields[0] == "installed") {
                std::optional<TRecordedFile> file = FileOfFields(fields);
                if (!file)
                    break;
                (fields[0] == "replaced" ? record.Replaced : record.Installed)
                    .push_back(std::move(*file));
            } else if (fields[0] == "outcome" && fields.size() == 2) {
                record.Outcome = fields[1];
            } else if (fields[0] == "kept" && fields.size() == 2) {
                record.Kept = fields[1];
            } else {
                // The bad line is already consumed; the outer loop then skips the rest of this
                // record, as none of it begins with "entry".
                break;
            }
        }
        if (whole)
            return record;
    }
    return std::nullopt;
}

} // namespace pelto
