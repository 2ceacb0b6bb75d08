#pragma once

#include <string>
#include <vector>

namespace pelto::cli {

// The station's settings: the file "station.conf" in its state folder, one "key = value" a
// line, '#' starts a comment. Unknown keys and bad values are logged and left at their
// defaults.
//   done-command = PROGRAM ARG...   run when a device is done (split at blanks, no shell)
//   done-timeout = SECONDS          the command is killed after this long (default 60)
//   unmount-timeout = SECONDS       a busy card is asked to let go this long (default 60)
//   mount = yes|no                  mount the media that appear (default yes)
//   mount-labels = LABEL...         mount only media with one of these labels (default any)
struct TStationSettings {
    std::string DoneCommand;
    int DoneTimeoutSeconds = 60;
    int UnmountTimeoutSeconds = 60;
    bool Mount = true;
    std::vector<std::string> MountLabels;

    // <Folder>/station.conf; the defaults when it is missing.
    static TStationSettings Load(const std::string& Folder);
};

} // namespace pelto::cli
