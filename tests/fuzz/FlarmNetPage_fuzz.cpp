// libFuzzer target: the fuzz input is a FlarmNet download page. Whatever it holds, the
// name it gives is empty or a FlarmNet file name, which stays in its folder.
#include "update/catalogues/FlarmNetPage.h"
#include "update/download/ServerFileName.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string page(reinterpret_cast<const char*>(Data), Size);
    const std::string name = pelto::FlarmFileFromPage(page);
    if (!name.empty() && (!pelto::IsFlarmNetFileName(name) || !pelto::IsSafeServerFileName(name)))
        __builtin_trap();
    return 0;
}
