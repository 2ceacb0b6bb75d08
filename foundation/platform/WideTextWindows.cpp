/*
 * Converts between UTF-8 and UTF-16 in two passes, one to measure and one to fill a string of that
 * size.
 */
#include "foundation/platform/WideText.h"

#include <windows.h>

#include <climits>

namespace pelto::platform {

std::wstring WideFromUtf8(std::string_view Utf8) {
    // The system calls count in int and treat a zero length as an error, so both cases return an
    // empty text beforehand.
    if (Utf8.empty() || Utf8.size() > INT_MAX)
        return {};
    const int Size = static_cast<int>(Utf8.size());
    const int Length = MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), Size, nullptr, 0);
    std::wstring Wide(static_cast<size_t>(Length > 0 ? Length : 0), L'\0');
    if (Length > 0)
        MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), Size, Wide.data(), Length);
    return Wide;
}

std::string Utf8FromWide(std::wstring_view Wide) {
    if (Wide.empty() || Wide.size() > INT_MAX)
        return {};
    const int Size = static_cast<int>(Wide.size());
    // The size is passed explicitly, so the input needs no terminator and none is counted in
    // Length.
    const int Length =
        WideCharToMultiByte(CP_UTF8, 0, Wide.data(), Size, nullptr, 0, nullptr, nullptr);
    std::string Utf8(static_cast<size_t>(Length > 0 ? Length : 0), '\0');
    if (Length > 0)
        WideCharToMultiByte(CP_UTF8, 0, Wide.data(), Size, Utf8.data(), Length, nullptr, nullptr);
    return Utf8;
}

} // namespace pelto::platform
