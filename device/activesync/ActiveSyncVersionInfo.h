#pragma once

#include "foundation/PeltoTypes.h"

namespace pelto {

// Kind and version of the device on ActiveSync, from the version resource of its
// \ResidentFlash\2577\MSOARIX.EXE. Both run inside a session the caller holds; both give
// false (with Version 0 and Kind otUnknown unless a block was parsed) on any failure.

// Walks the executable in place with remote reads. Only ARM Thumb and i386 executables.
[[nodiscard]] bool ReadDeviceVersionInfo(double& Version, TPeltoType& Kind);
// Copies the executable to MSOARIX.EXE in the application data folder, reads that copy and
// deletes it again.
[[nodiscard]] bool ReadDeviceVersionInfoByCopy(double& Version, TPeltoType& Kind);

} // namespace pelto
