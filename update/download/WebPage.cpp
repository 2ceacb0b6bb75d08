/*
 * Tells an HTML page from a file by the answer's header lines and the first bytes of its body.
 * SniffBody narrows one view step by step: byte order mark, blanks and XML declaration are cut off
 * in that order, and what remains is compared with the known page openings. IsWebPageAnswer asks
 * the header lines first and sniffs the body only when they declare no HTML.
 */
#include "update/download/WebPage.h"

#include "foundation/AsciiCase.h"

#include "net/http/ResponseHeader.h"

#include <algorithm>
#include <cctype>

namespace pelto {
namespace {

// Must stay in lower case: SamePrefix lowers the text but not the prefix.
constexpr std::string_view PageOpenings[] = {"<!doctype html", "<html",   "<head", "<body",
                                             "<title",         "<script", "<meta"};

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f';
}

void SkipBlanks(std::string_view& Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
}

// Compares as much of Text as there is with Prefix, ignoring ASCII case.
bool SamePrefix(std::string_view Text, std::string_view Prefix) {
    // A match may cover only part of Prefix, and an empty Text matches anything, so SniffBody
    // compares lengths before it reports a page.
    const size_t n = std::min(Text.size(), Prefix.size());
    return std::equal(Prefix.begin(), Prefix.begin() + static_cast<std::ptrdiff_t>(n), Text.begin(),
                      [](char a, char b) { return a == LowerAscii(b); });
}

} // namespace

bool DeclaresWebPage(const std::vector<std::string>& HeaderLines) {
    const std::string type = FindMediaType(HeaderLines);
    return type == "text/html" || type == "application/xhtml+xml";
}

TBodyKind SniffBody(std::string_view Start) {
    const bool complete = Start.size() >= BodySniffLength;
    std::string_view rest = Start;
    if (rest.starts_with("\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    SkipBlanks(rest);
    if (SamePrefix(rest, "<?xml")) {
        const size_t end = rest.find("?>");
        if (end == std::string_view::npos)
            return complete ? bkFile : bkUndecided;
        rest.remove_prefix(end + 2);
        SkipBlanks(rest);
    }
    if (rest.empty())
        return complete ? bkFile : bkUndecided;
    for (std::string_view opening : PageOpenings) {
        if (!SamePrefix(rest, opening))
            continue;
        if (rest.size() >= opening.size())
            return bkWebPage;
        // Three bytes that fit the five of the html opening stay undecided, since more may follow;
        // with 256 bytes given, a tag cut short is no match.
        if (!complete)
            return bkUndecided;
    }
    return bkFile;
}

bool IsWebPageAnswer(const std::vector<std::string>& HeaderLines, std::string_view Body) {
    // The body is whole: what could still have become a page did not.
    return DeclaresWebPage(HeaderLines) || SniffBody(Body.substr(0, BodySniffLength)) == bkWebPage;
}

} // namespace pelto
