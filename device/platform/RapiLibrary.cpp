#include "device/platform/RapiLibrary.h"

namespace pelto {
namespace {

template <typename TFunction>
void Resolve(const std::function<void*(const char*)>& Symbol, const char* Name,
             TFunction& Function) {
    Function = reinterpret_cast<TFunction>(Symbol(Name));
}

} // namespace

void ResolveRapiFunctions(TRapiFunctions& Functions,
                          const std::function<void*(const char* Name)>& Symbol) {
    Resolve(Symbol, "CeRapiInitEx", Functions.CeRapiInitEx);
    Resolve(Symbol, "CeRapiUninit", Functions.CeRapiUninit);
    Resolve(Symbol, "CeCreateFile", Functions.CeCreateFile);
    Resolve(Symbol, "CeWriteFile", Functions.CeWriteFile);
    Resolve(Symbol, "CeReadFile", Functions.CeReadFile);
    Resolve(Symbol, "CeSetFilePointer", Functions.CeSetFilePointer);
    Resolve(Symbol, "CeGetFileSize", Functions.CeGetFileSize);
    Resolve(Symbol, "CeCloseHandle", Functions.CeCloseHandle);
    Resolve(Symbol, "CeDeleteFile", Functions.CeDeleteFile);
    Resolve(Symbol, "CeGetFileAttributes", Functions.CeGetFileAttributes);
    Resolve(Symbol, "CeCreateDirectory", Functions.CeCreateDirectory);
    Resolve(Symbol, "CeFindAllFiles", Functions.CeFindAllFiles);
    Resolve(Symbol, "CeRapiFreeBuffer", Functions.CeRapiFreeBuffer);
}

} // namespace pelto
