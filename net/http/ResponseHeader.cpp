/*
 * Reads facts out of a response's header lines, and checks entity tags and formats dates in HTTP
 * form. The finders walk the lines in order and let later lines replace earlier ones, so the last
 * that counts wins. ValueOf picks a line by its name and trims the value, and Number accepts whole
 * decimal numbers only; the parsing functions build on these two. No state is kept between calls.
 */
#include "net/http/ResponseHeader.h"

#include "foundation/AsciiCase.h"
#include "foundation/EnglishDate.h"
#include "foundation/Format.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace pelto {
namespace {

// The value of a "Name: value" line without surrounding blanks; nothing for another name.
std::optional<std::string_view> ValueOf(std::string_view Line, std::string_view Name) {
    // The colon must follow the name at once, so a longer header name that merely begins with Name
    // does not match. The size test keeps that index inside the line.
    if (!StartsWithAscii(Line, Name) || Line.size() <= Name.size() || Line[Name.size()] != ':')
        return std::nullopt;
    std::string_view value = Line.substr(Name.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    return value;
}

// Plain decimal digits only: no sign, no blanks.
std::optional<int64_t> Number(std::string_view Text) {
    // from_chars would accept a leading '-', hence the digit test. It also stops quietly at the
    // first non-digit, so the comparison of end below is what turns down "12a"; a number too large
    // for int64_t comes back as an error.
    if (Text.empty() || !std::isdigit(static_cast<unsigned char>(Text.front())))
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<TContentRange> ParseContentRange(const std::string& Line) {
    const auto value = ValueOf(Line, "content-range");
    if (!value || !StartsWithAscii(*value, "bytes "))
        return std::nullopt;
    const std::string_view range = value->substr(6);
    const size_t dash = range.find('-');
    const size_t slash = range.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash)
        return std::nullopt;
    const auto first = Number(range.substr(0, dash));
    const auto last = Number(range.substr(dash + 1, slash - dash - 1));
    const std::string_view totalText = range.substr(slash + 1);
    const auto total = totalText == "*" ? std::optional<int64_t>(-1) : Number(totalText);
    // Last is inclusive, so with a Total of 500 it can be 499 at most. A Total of -1, from "*",
    // skips that bound.
    if (!first || !last || !total || *last < *first || (*total >= 0 && *last >= *total))
        return std::nullopt;
    return TContentRange{*first, *last, *total};
}

std::optional<TContentRange> FindContentRange(const std::vector<std::string>& Lines) {
    std::optional<TContentRange> found;
    for (const std::string& line : Lines)
        if (auto range = ParseContentRange(line))
            found = range;
    return found;
}

std::optional<int64_t> FindContentLength(const std::vector<std::string>& Lines) {
    std::optional<int64_t> found;
    for (const std::string& line : Lines)
        if (const auto value = ValueOf(line, "content-length"))
            if (const auto length = Number(*value))
                found = length;
    return found;
}

std::string FindMediaType(const std::vector<std::string>& Lines) {
    std::string found;
    for (const std::string& line : Lines) {
        const auto value = ValueOf(line, "content-type");
        if (!value)
            continue;
        std::string_view type = value->substr(0, value->find(';'));
        while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
            type.remove_suffix(1);
        found = LowerAscii(type);
    }
    return found;
}

std::optional<std::time_t> FindLastModified(const std::vector<std::string>& Lines) {
    std::optional<std::time_t> found;
    for (const std::string& line : Lines)
        if (const auto value = ValueOf(line, "last-modified")) {
            // curl_getdate needs a terminated string, which a view into the line does not give,
            // hence the copy.
            const std::time_t time = curl_getdate(std::string(*value).c_str(), nullptr);
            if (time >= 0) // -1: not a date
                found = time;
        }
    return found;
}

// The minimum of two characters keeps a lone quote from counting as both ends, and keeps the inner
// range valid; an empty tag, just two quotes, passes.
bool IsStrongETag(std::string_view Text) {
    // Visible ASCII but the quote inside the quotes; a weak tag starts with W/.
    return Text.size() >= 2 && Text.size() <= 255 && Text.front() == '"' && Text.back() == '"' &&
           std::all_of(Text.begin() + 1, Text.end() - 1,
                       [](char c) { return c >= 0x21 && c <= 0x7e && c != '"'; });
}

std::string FindStrongETag(const std::vector<std::string>& Lines) {
    std::string found;
    for (const std::string& line : Lines)
        if (const auto value = ValueOf(line, "etag"))
            found = IsStrongETag(*value) ? std::string(*value) : std::string();
    return found;
}

std::string HttpDate(std::time_t Time) {
    const std::optional<TEnglishUtc> utc = EnglishUtc(Time);
    // A time that cannot be broken down gives an empty text, so callers must check before sending
    // it.
    if (!utc)
        return {};
    const std::tm& t = utc->Parts;
    return Format("%s, %02d %s %04d %02d:%02d:%02d GMT", utc->DayName, t.tm_mday, utc->MonthName,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}

bool HasLocation(const std::vector<std::string>& Lines) {
    return std::any_of(Lines.begin(), Lines.end(), [](const std::string& Line) {
        const auto value = ValueOf(Line, "location");
        return value && !value->empty();
    });
}

} // namespace pelto
