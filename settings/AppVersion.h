#pragma once

namespace pelto {

// The program's version text: the window caption, the problem report and the settings
// file's LastVersion carry it.
inline constexpr char AppVersionText[] = "1.6";

} // namespace pelto
