#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// "Content-Range: bytes <First>-<Last>/<Total>" of a partial answer; Total is -1 for "*".
struct TContentRange {
    int64_t First = 0;
    int64_t Last = 0;
    int64_t Total = -1;
};

// The value of one "Content-Range:" header line; nothing when the line is not one or does
// not hold a well-formed byte range.
std::optional<TContentRange> ParseContentRange(const std::string& Line);

// The Content-Range and Content-Length of a response's header lines (the last well-formed
// line of each); nothing when absent.
std::optional<TContentRange> FindContentRange(const std::vector<std::string>& Lines);
std::optional<int64_t> FindContentLength(const std::vector<std::string>& Lines);

// The media type of the last Content-Type line, lower case, without its parameters; empty
// when there is none.
std::string FindMediaType(const std::vector<std::string>& Lines);

// The time of the last well-formed Last-Modified line; nothing when there is none.
std::optional<std::time_t> FindLastModified(const std::vector<std::string>& Lines);
// The value of the last ETag line when it is a strong entity tag ("..." of visible ASCII):
// the only kind that If-Range may carry. Empty otherwise.
std::string FindStrongETag(const std::vector<std::string>& Lines);
// Whether Text is a strong entity tag as FindStrongETag gives one.
bool IsStrongETag(std::string_view Text);
// Time as an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), whatever the locale.
std::string HttpDate(std::time_t Time);

// Whether the header lines name a redirect target.
bool HasLocation(const std::vector<std::string>& Lines);

} // namespace pelto
