#pragma once

#include "device/platform/RapiApi.h"

#include <functional>

namespace pelto {

// One pointer per Remote API function; null when the library lacks it.
struct TRapiFunctions {
    TCeRapiInitEx CeRapiInitEx = nullptr;
    TCeRapiUninit CeRapiUninit = nullptr;
    TCeCreateFile CeCreateFile = nullptr;
    TCeWriteFile CeWriteFile = nullptr;
    TCeReadFile CeReadFile = nullptr;
    TCeSetFilePointer CeSetFilePointer = nullptr;
    TCeGetFileSize CeGetFileSize = nullptr;
    TCeCloseHandle CeCloseHandle = nullptr;
    TCeDeleteFile CeDeleteFile = nullptr;
    TCeGetFileAttributes CeGetFileAttributes = nullptr;
    TCeCreateDirectory CeCreateDirectory = nullptr;
    TCeFindAllFiles CeFindAllFiles = nullptr;
    TCeRapiFreeBuffer CeRapiFreeBuffer = nullptr;
};

// Loads the Remote API library (named by PELTO_RAPI_LIBRARY, else "libpelto-rapi.so", on
// Windows "RAPI.DLL" from the system or the program's folder) and
// resolves every function by its exported name. The library stays loaded for the rest of
// the process. False, leaving Functions untouched, when the library cannot be loaded.
bool OpenRapiLibrary(TRapiFunctions& Functions);

// Fills Functions with what Symbol finds under each export's name; null where it finds none.
void ResolveRapiFunctions(TRapiFunctions& Functions,
                          const std::function<void*(const char* Name)>& Symbol);

// Waits at most TimeoutMs for the connection event of a RAPIINIT record to be signalled.
// Does not consume the event: it stays the library's.
bool WaitRapiInitEvent(RAPI_EVENT Event, int TimeoutMs);

} // namespace pelto
