#pragma once

#include <string>
#include <string_view>

namespace pelto {

// Strict UTF-8 decoding; false on any malformed, overlong or surrogate sequence.
bool DecodeUtf8(std::string_view Text, std::u32string& Out);

// Decodes the one character that starts at Pos by the same rules; its length in bytes,
// or 0 when the bytes there are not a valid sequence.
size_t DecodeUtf8At(std::string_view Text, size_t Pos, char32_t& Out);

// UTF-16 (as on Windows CE devices and in version resources) to UTF-8; unpaired
// surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view Text);
std::u16string Utf8ToUtf16(std::string_view Text);

} // namespace pelto
