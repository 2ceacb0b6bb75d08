// libFuzzer target: the fuzz input is a VS_VERSIONINFO block, and its leading bytes a
// product version text.
#include "device/VersionInfo.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::vector<uint8_t> block(Data, Data + Size);
    pelto::TVersionStrings strings;
    if (pelto::QueryVersionStrings(block, strings) != strings.HasProductVersion)
        __builtin_trap();
    double version = 0;
    pelto::TPeltoType kind = pelto::otUnknown;
    // Any block may fail to parse; only a crash or an overrun counts here.
    (void)pelto::ParseVersionBlock(block, version, kind);
    const std::string_view text(reinterpret_cast<const char*>(Data), Size < 64 ? Size : 64);
    pelto::VersionTextToNumber(text);
    pelto::KindFromInternalName(text);
    return 0;
}
