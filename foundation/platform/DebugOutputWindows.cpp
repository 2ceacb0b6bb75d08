#include "foundation/platform/DebugOutput.h"

#include "foundation/platform/WideText.h"

#include <windows.h>

#include <string>

namespace pelto::platform {

// Every line goes to the debugger, as the design says (a call that costs nothing while no
// debugger listens); standard error gets it too while it is shown.
void DebugOutput(std::string_view line) {
    std::wstring wide = WideFromUtf8(line);
    wide += L'\n';
    OutputDebugStringW(wide.c_str());
    if (!IsDebugOutputShown())
        return;
    std::string out(line);
    out += '\n';
    // One write call, so lines of concurrent threads do not interleave.
    DWORD written = 0;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE)
        WriteFile(error, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

} // namespace pelto::platform
