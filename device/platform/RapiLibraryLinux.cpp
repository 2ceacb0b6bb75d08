#include "device/platform/RapiLibrary.h"

#include <dlfcn.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace pelto {
namespace {

template <typename TFunction> void Resolve(void* Library, const char* Name, TFunction& Function) {
    Function = reinterpret_cast<TFunction>(::dlsym(Library, Name));
}

} // namespace

bool OpenRapiLibrary(TRapiFunctions& Functions) {
    const char* name = std::getenv("PELTO_RAPI_LIBRARY");
    if (!name || !*name)
        name = "libpelto-rapi.so";
    // Never closed: the pointers stay valid until the process ends.
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    Resolve(library, "CeRapiInitEx", Functions.CeRapiInitEx);
    Resolve(library, "CeRapiUninit", Functions.CeRapiUninit);
    Resolve(library, "CeCreateFile", Functions.CeCreateFile);
    Resolve(library, "CeWriteFile", Functions.CeWriteFile);
    Resolve(library, "CeReadFile", Functions.CeReadFile);
    Resolve(library, "CeSetFilePointer", Functions.CeSetFilePointer);
    Resolve(library, "CeGetFileSize", Functions.CeGetFileSize);
    Resolve(library, "CeCloseHandle", Functions.CeCloseHandle);
    Resolve(library, "CeDeleteFile", Functions.CeDeleteFile);
    Resolve(library, "CeGetFileAttributes", Functions.CeGetFileAttributes);
    Resolve(library, "CeCreateDirectory", Functions.CeCreateDirectory);
    Resolve(library, "CeFindAllFiles", Functions.CeFindAllFiles);
    Resolve(library, "CeRapiFreeBuffer", Functions.CeRapiFreeBuffer);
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
