/*
 * Wraps dlopen and dlsym so that failures are logged and come back as null.
 */
#include "foundation/platform/SystemLibrary.h"

#include "foundation/Log.h"

#include <dlfcn.h>

#include <string>

namespace pelto::platform {

void* OpenSystemLibrary(const char* Soname) {
    // RTLD_NOW resolves the library's undefined functions here, so an unusable library fails at
    // this point and not in a later call.
    void* library = dlopen(Soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Reading dlerror clears it, so it is called once and kept.
        const char* reason = dlerror();
        WriteLog(std::string(Soname) + " could not be loaded: " + (reason ? reason : "unknown"));
    }
    return library;
}

void* LibrarySymbol(void* Library, const char* Soname, const char* Name) {
    void* symbol = dlsym(Library, Name);
    if (!symbol)
        WriteLog(std::string(Soname) + " lacks " + Name);
    return symbol;
}

} // namespace pelto::platform
