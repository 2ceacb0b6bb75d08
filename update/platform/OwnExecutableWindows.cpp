#include "update/platform/OwnExecutable.h"

#include "foundation/platform/WideText.h"
#include "update/platform/CommandLine.h"

#include <windows.h>

namespace pelto::platform {

// Windows keeps the running program's file from being replaced, so it is never Replaced.
TOwnExecutable GetOwnExecutable() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return {Utf8FromWide(buffer), false};
        }
        if (buffer.size() >= 32768) // the longest path Windows has
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

// Windows replaces no process by another: the program is started in this one's console,
// and this process ends with its status once it has ended, as its parent would see it.
void ExecProgram(const std::string& Path, const std::vector<std::string>& Arguments) {
    std::vector<std::string> words{Path};
    words.insert(words.end(), Arguments.begin(), Arguments.end());
    const std::wstring program = WideFromUtf8(Path);
    std::wstring line = WideFromUtf8(WindowsCommandLine(words));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    ExitProcess(status);
}

} // namespace pelto::platform
