// libFuzzer target: the fuzz input is a version list as the vendor's server sends it.
#include "update/catalogues/VersionTemplate.h"

#include <cmath>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(Data), Size));
    for (const char* key : {"current_version_pelto", "current_version_pelto3",
                            "current_version_peltoigc", "current_version_peltotray"}) {
        const std::string value = pelto::GetTemplateValue(stream, key);
        // The value lies within one line of the text (UTF-16 grows by half as UTF-8).
        if (value != "0" &&
            (value.size() > 2 * Size || value.find_first_of("\r\n") != std::string::npos))
            __builtin_trap();
        try {
            if (!std::isfinite(pelto::GetTemplateNumber(stream, key)))
                __builtin_trap();
        } catch (const pelto::EConvertError&) {
        }
    }
    return 0;
}
