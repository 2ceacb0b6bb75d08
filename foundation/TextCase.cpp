/*
 * Compares texts byte by byte after folding A to Z alone, without the locale, so the bytes of a
 * UTF-8 sequence must match exactly.
 */
#include "foundation/TextCase.h"

namespace pelto {
namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool SameTextNoCase(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (LowerAscii(A[i]) != LowerAscii(B[i]))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view Text, std::string_view Prefix) {
    // An empty Prefix matches every Text, even an empty one.
    return Text.size() >= Prefix.size() && SameTextNoCase(Text.substr(0, Prefix.size()), Prefix);
}

} // namespace pelto
