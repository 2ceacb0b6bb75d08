/*
 * Supplies the Linux values of the switch and the help texts that the header declares. They are
 * constants without logic, and each text ends with a newline, so that another can be printed right
 * after it.
 */
#include "app/cli/platform/SystemNotes.h"

namespace pelto::platform {

// The header's extern declarations give these constants external linkage; without that include,
// const would keep them local to this file.
const bool StationSupported = true;

const char DrivesUsage[] =
    "Removable drives are the file systems the desktop mounts that are not this\n"
    "computer's own disks; PELTO_SYSTEM_MEDIA=0 leaves them out.\n";

// Descriptions start after 23 columns, on continuation lines too; a changed line has to keep that
// to stay aligned.
const char UpdateSelfUsage[] =
    "  --update-self        when a newer Pelto Updater is published, have the package\n"
    "                       manager (PackageKit) install it from the vendor's\n"
    "                       repository; without, it is only reported\n";

// The tightest line is --done-command: 4 spaces, 14 characters, a space, CMD and a space make
// exactly 23 columns.
const char StationUsage[] =
    "  --station            run unattended as a club's update station: every Pelto\n"
    "                       that appears gets all its pending updates, one event\n"
    "                       line (PELTO_EVENT=... PELTO_DEVICE=...) per step, also\n"
    "                       to the journal under systemd; until SIGINT or SIGTERM\n"
    "    --done-command CMD run CMD (program and arguments, no shell) when a device\n"
    "                       is done, with the PELTO_* fields in its environment\n"
    "  --station-status     print what the station did last, one line per device\n";

// The paths and variable names are plain words here, derived from nothing: when one changes, this
// text has to be changed by hand.
const char FoldersUsage[] =
    "The vendor's servers are read from Servers.conf in the config folder\n"
    "(~/.config/Halvane/Pelto Updater) or from PELTO_VENDOR_URL. No package is\n"
    "downloaded for a newer Pelto Updater: the package manager installs it\n"
    "(--update-self, or apt). The log is kept in Logs/main.log in the state folder\n"
    "(~/.local/state/Halvane/Pelto Updater) when that folder exists.\n";

} // namespace pelto::platform
