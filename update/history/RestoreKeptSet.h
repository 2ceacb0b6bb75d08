#pragma once

#include "foundation/PeltoTypes.h"
#include "foundation/Result.h"
#include "foundation/TransferEvents.h"

#include <functional>
#include <string>

namespace pelto {

// Puts the kept set of Kind back on the drive at Place: the files that the update which
// replaced it installed are removed, the kept ones written and each checked by its SHA-256.
// The restore is an update of its own: what it replaces is kept in turn (so a second
// restore undoes the first) and it goes into the device's history. Progress (whole
// restore, 0 to 100) is handed to the user-interface thread as a copy's; Terminated is asked
// between blocks. NotFound when nothing of Kind is kept for the device; BadData, with
// nothing written, when the kept set is damaged. Runs on the calling thread, not the
// user-interface thread's.
TStatus RestoreKeptSet(const std::string& Place, TUpdateType Kind, const TOnProgressEvent& Progress,
                       const std::function<bool()>& Terminated);

} // namespace pelto
