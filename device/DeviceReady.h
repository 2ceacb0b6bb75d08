#pragma once

#include "foundation/PeltoInfo.h"

namespace pelto {

// Whether 2577/MSOARIX.EXE is on the device; on a drive, as a file of the medium itself (not
// through a symbolic link). On ActiveSync, Init opens a session of its own around the test;
// otherwise the caller's session is relied on. Any thread.
bool IsReady(const TPeltoInfo& Device, bool Init);

} // namespace pelto
