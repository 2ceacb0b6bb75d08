// Log lines of fuzzed parsers go nowhere: one per input would bury libFuzzer's own output.
#include "foundation/platform/DebugOutput.h"

namespace pelto::platform {

void DebugOutput(std::string_view) {}

} // namespace pelto::platform
