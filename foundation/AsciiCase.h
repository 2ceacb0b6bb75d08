#pragma once

#include <string>
#include <string_view>

namespace pelto {

// Letter case of A to Z only: codes, names, settings values, digests, URL schemes and
// protocol words are compared this way whatever the user's locale; other bytes must be equal.

inline char LowerAscii(char C) {
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

inline std::string LowerAscii(std::string_view Text) {
    std::string lower(Text);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

inline bool SameTextAscii(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (LowerAscii(A[i]) != LowerAscii(B[i]))
            return false;
    return true;
}

inline bool StartsWithAscii(std::string_view Text, std::string_view Prefix) {
    return Text.size() >= Prefix.size() && SameTextAscii(Text.substr(0, Prefix.size()), Prefix);
}

} // namespace pelto
