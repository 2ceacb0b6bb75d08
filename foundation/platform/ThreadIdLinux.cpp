/*
 * Returns the kernel's thread id from gettid as an int.
 */
#include "foundation/platform/ThreadId.h"

#include <unistd.h>

namespace pelto::platform {

int CurrentThreadId() {
    return static_cast<int>(::gettid());
}

} // namespace pelto::platform
