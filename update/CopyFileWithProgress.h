#pragma once

#include "foundation/TransferEvents.h"

#include <string>

namespace pelto {

// Bytes moved per step of a local copy.
constexpr int CopyBlockSize = 2048;

// Copies Source to Destination block by block. After every block the progress step runs on
// the user-interface thread (this thread waits for it) and TerminatedQuery is asked, on this
// thread, whether to stop. True when the destination ends with the length of the source;
// a stopped or failed copy leaves no destination.
bool CopyFileWithProgress(const std::string& Source, const std::string& Destination,
                          const TOnProgressEvent& ProgressEvent,
                          const TTerminatedQueryEvent& TerminatedQuery);

} // namespace pelto
