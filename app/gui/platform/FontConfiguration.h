#pragma once

namespace pelto::gui {

// Reads the desktop's font configuration and its caches (fontconfig's, about 3 ms), which the
// window's first text otherwise waits for: Qt reads it only once its font database is first
// asked for, after the application is set up. Made on a thread of its own at the very start,
// it is done beside the application's own setting up (the display's connection, the plugins),
// and Qt finds it made. Thread-safe; once is enough, more calls cost nothing.
void LoadFontConfiguration();

} // namespace pelto::gui
