/*
 * Holds the one switch for debug output, an atomic that threads can read and set without a lock.
 */
#include "foundation/platform/DebugOutput.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace pelto::platform {
namespace {

std::atomic<bool>& Shown() {
    // The environment is read on first use, even by ShowDebugOutput, whose value then replaces it.
    static std::atomic<bool> shown = [] {
        const char* value = std::getenv("PELTO_DEBUG_OUTPUT");
        return value && std::strcmp(value, "1") == 0;
    }();
    return shown;
}

} // namespace

void ShowDebugOutput(bool Show) {
    Shown().store(Show);
}

bool IsDebugOutputShown() {
    return Shown().load();
}

} // namespace pelto::platform
