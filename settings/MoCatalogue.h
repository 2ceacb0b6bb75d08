#pragma once

#include <cstddef>
#include <string_view>

namespace pelto {

// Catalogues larger than this are refused unread.
inline constexpr std::size_t MaxMoCatalogueSize = std::size_t{16} * 1024 * 1024;

// Whether Data is a GNU gettext message catalogue (.mo) whose tables and strings all lie
// inside it, each string ending in its zero byte, the header entry (the translation that
// names the character set) included, and whose plural rule is of a sensible length. The
// catalogue reader trusts all of this, so a catalogue that fails here is never handed to it.
bool IsSoundMoCatalogue(std::string_view Data);

} // namespace pelto
