#pragma once

#include "app/cli/Options.h"
#include "app/cli/platform/EventLoop.h"
#include "update/history/UpdateRecord.h"

#include <cstdio>

namespace pelto::cli {

// pelto-cli --history [--device PLACE]: each device's updates, oldest first; 0, or 1 when
// none is recorded.
int PrintHistory(const TCliOptions& Options, std::FILE* Out, std::FILE* Err);

// pelto-cli --restore KIND --device PLACE: puts the kept set back with progress on Out;
// SIGINT or SIGTERM stops it as they stop an update. The exit status of Options.h.
int RunRestore(const TCliOptions& Options, TEventLoop& Loop, std::FILE* Out, std::FILE* Err);

// The line of a recorded update, as --history and the station's state show it.
std::string RecordLine(const TUpdateRecord& Record);

} // namespace pelto::cli
