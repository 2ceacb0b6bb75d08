#pragma once

namespace pelto {

// Moves what the older one-folder layout kept below GetAppDataFolder() to where it belongs
// now: Settings.xml and the *.conf files to the config folder, Logs to the state folder,
// the download folders to the cache folder; other files stay. Nothing is overwritten: a
// folder whose new place exists is merged entry by entry, and an entry that cannot be moved
// stays where it is, with a log line that says why. Once moved, nothing is left to move, so
// later starts do nothing. At start, before anything else uses the folders.
void MoveOldAppDataLayout();

} // namespace pelto
