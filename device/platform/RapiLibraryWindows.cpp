#include "device/platform/RapiLibrary.h"

#include "foundation/Utf8Path.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>

namespace pelto {
namespace {

// ActiveSync puts RAPI.DLL in the system folder; a bare name is never looked for in the
// current folder or along PATH, where anyone could leave a library of that name. A full
// path (the emulator of the tests) is loaded from where it is, its own folder first.
HMODULE LoadByName(const char* Name) {
    const std::filesystem::path path = PathFromUtf8(Name);
    if (path.is_absolute())
        return ::LoadLibraryExW(path.c_str(), nullptr,
                                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    return ::LoadLibraryExW(path.c_str(), nullptr,
                            LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
}

} // namespace

bool OpenRapiLibrary(TRapiFunctions& Functions) {
    const char* name = std::getenv("PELTO_RAPI_LIBRARY");
    if (!name || !*name)
        name = "RAPI.DLL";
    // Never freed: the pointers stay valid until the process ends. A handle below 32 is an
    // error code of the old loader, as the design counts it.
    HMODULE library = LoadByName(name);
    if (reinterpret_cast<uintptr_t>(library) < 32)
        return false;
    ResolveRapiFunctions(Functions, [library](const char* Name) {
        return reinterpret_cast<void*>(
            reinterpret_cast<void (*)()>(::GetProcAddress(library, Name)));
    });
    return true;
}

bool WaitRapiInitEvent(RAPI_EVENT Event, int TimeoutMs) {
    if (!Event || Event == INVALID_HANDLE_VALUE)
        return false;
    const DWORD wait = TimeoutMs > 0 ? static_cast<DWORD>(TimeoutMs) : 0;
    return ::WaitForSingleObject(static_cast<HANDLE>(Event), wait) == WAIT_OBJECT_0;
}

} // namespace pelto
