#include "device/platform/RapiLibrary.h"

#include "foundation/Utf8Path.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>

namespace pelto {
namespace {

template <typename TFunction> void Resolve(HMODULE Library, const char* Name, TFunction& Function) {
    Function =
        reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(::GetProcAddress(Library, Name)));
}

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
    if (!Event || Event == INVALID_HANDLE_VALUE)
        return false;
    const DWORD wait = TimeoutMs > 0 ? static_cast<DWORD>(TimeoutMs) : 0;
    return ::WaitForSingleObject(static_cast<HANDLE>(Event), wait) == WAIT_OBJECT_0;
}

} // namespace pelto
