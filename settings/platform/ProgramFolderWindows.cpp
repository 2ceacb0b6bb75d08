/*
 * Asks Windows for the path of the running executable and cuts off the file name, giving the
 * folder as UTF-8.
 */
#include "settings/platform/ProgramFolder.h"

#include "foundation/platform/NativeFile.h"

#include <string_view>

namespace pelto::platform {

std::string ProgramFolder() {
    // The buffer grows until the name fits: paths may be longer than MAX_PATH.
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0)
            return {};
        // A truncated name returns the full buffer size, so only a smaller length proves that it
        // fitted.
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        // Doubling from 260 reaches 33280, where the loop gives up.
        if (program.size() >= 32768)
            return {};
        program.resize(program.size() * 2);
    }
    const size_t separator = program.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return {};
    return Utf8PathFromWide(std::wstring_view(program).substr(0, separator));
}

} // namespace pelto::platform
