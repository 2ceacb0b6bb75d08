// The interface's functions under their exported names.

#include "Emulated.h"
#include "EmulatorConfig.h"

#include <type_traits>

// Each function is exported through a resolver, so that PELTO_RAPI_EMU_OMIT can make the
// lookup of its name find nothing, as with a library that lacks it.
#define PELTO_RAPI_EXPORT(Name)                                                                    \
    static_assert(std::is_same_v<decltype(&pelto::rapiemu::Name), pelto::T##Name>);                \
    extern "C" {                                                                                   \
    static decltype(&pelto::rapiemu::Name) Resolve##Name() {                                       \
        return pelto::rapiemu::IsOmitted(#Name) ? nullptr : &pelto::rapiemu::Name;                 \
    }                                                                                              \
    __attribute__((visibility("default"), ifunc("Resolve" #Name))) decltype(pelto::rapiemu::Name)  \
        Name; /* NOLINT(bugprone-macro-parentheses): a declared name, not an expression */         \
    }

PELTO_RAPI_EXPORT(CeRapiInitEx)
PELTO_RAPI_EXPORT(CeRapiUninit)
PELTO_RAPI_EXPORT(CeCreateFile)
PELTO_RAPI_EXPORT(CeWriteFile)
PELTO_RAPI_EXPORT(CeReadFile)
PELTO_RAPI_EXPORT(CeSetFilePointer)
PELTO_RAPI_EXPORT(CeGetFileSize)
PELTO_RAPI_EXPORT(CeCloseHandle)
PELTO_RAPI_EXPORT(CeDeleteFile)
PELTO_RAPI_EXPORT(CeGetFileAttributes)
PELTO_RAPI_EXPORT(CeCreateDirectory)
PELTO_RAPI_EXPORT(CeFindAllFiles)
PELTO_RAPI_EXPORT(CeRapiFreeBuffer)
