/*
 * Asks FormatMessageW for a code's text, first in US English and then in the system's own choice
 * of language, trims it and converts it to UTF-8.
 */
#include "foundation/platform/SystemError.h"

#include "foundation/platform/WideText.h"

#include <windows.h>

#include <string_view>

namespace pelto::platform {

std::string SystemErrorText(unsigned long Code) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a pointer here, hence the casts of its
    // address.
    wchar_t* buffer = nullptr;
    // Log lines are English: the user's language is only the fallback of a system without it.
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                        FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    DWORD length =
        FormatMessageW(flags, nullptr, Code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                       reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0)
        length = FormatMessageW(flags, nullptr, Code, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                nullptr);
    std::wstring_view text(buffer ? buffer : L"", length);
    // System messages end in a full stop and blanks; "Access is denied. " becomes "Access is
    // denied", fit for the middle of a line.
    while (!text.empty() && (text.back() == L' ' || text.back() == L'.' || text.back() == L'\r' ||
                             text.back() == L'\n'))
        text.remove_suffix(1);
    std::string result = text.empty() ? "error " + std::to_string(Code) : Utf8FromWide(text);
    // The text is a view into this buffer, so it is freed only after result holds its own copy.
    LocalFree(buffer);
    return result;
}

} // namespace pelto::platform
