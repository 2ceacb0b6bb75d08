#pragma once

// Memory that one thread writes and another reads after waiting on a kernel object (a
// polled eventfd), which ThreadSanitizer does not take for synchronisation: the writer
// releases the address before it signals, the reader acquires it after its wait. Outside a
// ThreadSanitizer build these do nothing.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace pelto::platform {

inline void ReleaseHandOver([[maybe_unused]] const void* Address) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(Address));
#endif
}

inline void AcquireHandOver([[maybe_unused]] const void* Address) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(Address));
#endif
}

} // namespace pelto::platform
