#include "device/platform/RapiLibrary.h"

#include <dlfcn.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace pelto {

bool OpenRapiLibrary(TRapiFunctions& Functions) {
    const char* name = std::getenv("PELTO_RAPI_LIBRARY");
    if (!name || !*name)
        name = "libpelto-rapi.so";
    // Never closed: the pointers stay valid until the process ends.
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    ResolveRapiFunctions(Functions, [library](const char* Name) { return ::dlsym(library, Name); });
    return true;
}

bool WaitRapiInitEvent(RAPI_EVENT Event, int TimeoutMs) {
    if (Event < 0)
        return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs > 0 ? TimeoutMs : 0);
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{Event, POLLIN, 0};
        const int ready = ::poll(&fd, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready > 0)
            return (fd.revents & POLLIN) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace pelto
