#include "foundation/platform/SystemLibrary.h"

#include "foundation/Log.h"
#include "foundation/platform/SystemError.h"
#include "foundation/platform/WideText.h"

#include <windows.h>

#include <string>

namespace pelto::platform {

void* OpenSystemLibrary(const char* Soname) {
    // The program's own folder and System32 only: a library of that name planted in the
    // current folder, or anywhere on PATH, is never loaded.
    HMODULE library =
        LoadLibraryExW(WideFromUtf8(Soname).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        WriteLog(std::string(Soname) + " could not be loaded: " + SystemErrorText(GetLastError()));
    return reinterpret_cast<void*>(library);
}

void* LibrarySymbol(void* Library, const char* Soname, const char* Name) {
    void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(Library), Name));
    if (!symbol)
        WriteLog(std::string(Soname) + " lacks " + Name);
    return symbol;
}

} // namespace pelto::platform
