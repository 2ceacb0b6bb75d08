#pragma once

namespace pelto::gui {

// Whether the program starts at login, as the desktop's autostart reads it: the user's own
// entry in $XDG_CONFIG_HOME/autostart overrides the package's system-wide one (in
// $XDG_CONFIG_DIRS/autostart) of the same name; an entry with Hidden=true turns it off.
// User-interface thread.
bool StartsAtLogin();
// Writes or removes the user's own entry so that StartsAtLogin() answers Enabled; false
// (logged) when the file could not be written or removed.
bool SetStartsAtLogin(bool Enabled);

} // namespace pelto::gui
