/*
 * Supplies the Windows values for the same declarations, with the station switched off.
 */
#include "app/cli/platform/SystemNotes.h"

namespace pelto::platform {

const bool StationSupported = false;

const char DrivesUsage[] =
    "Removable drives are the drive letters that Windows reports as removable;\n"
    "PELTO_SYSTEM_MEDIA=0 leaves them out.\n";

// Says only that a newer version is reported, unlike the Linux text, which promises an
// installation.
const char UpdateSelfUsage[] =
    "  --update-self        when a newer Pelto Updater is published, say so and how\n"
    "                       to get it (this Windows build does not install it yet)\n";

// The option is still named, so that a reader of the help learns why it is not offered here.
const char StationUsage[] =
    "  (--station, the club's unattended update station, is a Linux service:\n"
    "  Windows mounts media itself)\n";

// Each doubled backslash prints as one.
const char FoldersUsage[] =
    "The vendor's servers are read from Servers.conf in the config folder\n"
    "(%APPDATA%\\Halvane\\Pelto Updater) or from PELTO_VENDOR_URL. The log is kept\n"
    "in Logs\\main.log in %LOCALAPPDATA%\\Halvane\\Pelto Updater when that folder\n"
    "exists.\n";

} // namespace pelto::platform
