#pragma once

namespace pelto::platform {

// What the front end does differently per system, for its help and its checks of the
// command line.

// Whether the club's update station runs here: it is a Linux service (Windows mounts
// media itself, and has no such service of ours).
extern const bool StationSupported;

// The help's words on which drives count as removable.
extern const char DrivesUsage[];
// The help's lines of --update-self and of the station's options.
extern const char UpdateSelfUsage[];
extern const char StationUsage[];
// The help's closing words: where the configuration and the log are kept.
extern const char FoldersUsage[];

} // namespace pelto::platform
