#include "foundation/platform/DebugOutput.h"

#include <string>
#include <unistd.h>

namespace pelto::platform {

void DebugOutput(std::string_view line) {
    if (!IsDebugOutputShown())
        return;
    std::string out(line);
    out += '\n';
    // One write call, so lines of concurrent threads do not interleave.
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, out.data(), out.size());
}

} // namespace pelto::platform
