/*
 * Returns the Windows thread id as an int.
 */
#include "foundation/platform/ThreadId.h"

#include <windows.h>

namespace pelto::platform {

int CurrentThreadId() {
    return static_cast<int>(GetCurrentThreadId());
}

} // namespace pelto::platform
