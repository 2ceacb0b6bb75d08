/*
 * Converts through char8_t strings, which std::filesystem reads and writes as UTF-8, and copies
 * the bytes unchanged.
 */
#include "foundation/Utf8Path.h"

namespace pelto {

std::filesystem::path PathFromUtf8(std::string_view Utf8) {
    return std::filesystem::path(std::u8string(Utf8.begin(), Utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& Path) {
    const std::u8string text = Path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace pelto
