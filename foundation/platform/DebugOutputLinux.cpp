/*
 * Writes lines to standard error while a process-wide flag is on.
 */
#include "foundation/platform/DebugOutput.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace pelto::platform {
namespace {

// The environment is read on first use, under the thread-safe initialisation of a local static.
// ShowDebugOutput comes through here too, so its store follows that reading and overrides it.
std::atomic<bool>& Shown() {
    static std::atomic<bool> shown = [] {
        const char* value = std::getenv("PELTO_DEBUG_OUTPUT");
        return value && std::strcmp(value, "1") == 0;
    }();
    return shown;
}

} // namespace

void DebugOutput(std::string_view line) {
    if (!IsDebugOutputShown())
        return;
    std::string out(line);
    out += '\n';
    // One write call, so lines of concurrent threads do not interleave.
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, out.data(), out.size());
}

void ShowDebugOutput(bool Show) {
    Shown().store(Show);
}

bool IsDebugOutputShown() {
    return Shown().load();
}

} // namespace pelto::platform
