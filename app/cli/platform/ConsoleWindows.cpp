#include "app/cli/platform/Console.h"

#include "foundation/platform/WideText.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <io.h>
#include <shellapi.h>

namespace pelto::platform {
namespace {

HANDLE StreamHandle(std::FILE* Stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(Stream)));
}

UINT OutputCodePage = 0;

void RestoreCodePage() {
    if (OutputCodePage != 0)
        SetConsoleOutputCP(OutputCodePage);
}

} // namespace

bool IsTerminal(std::FILE* Stream) {
    DWORD mode = 0;
    return GetConsoleMode(StreamHandle(Stream), &mode) != 0;
}

int64_t ReadStandardInput(char* Buffer, size_t Size) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(Size, 1 << 20));
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), Buffer, want, &got, nullptr))
        return got;
    // The writer closed its end of the pipe: that is the input's end.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

void PrepareConsole() {
    // The program's texts are UTF-8; the console shows them so while the program runs, and
    // then goes back to what it was set to.
    if (IsTerminal(stdout) || IsTerminal(stderr)) {
        OutputCodePage = GetConsoleOutputCP();
        if (SetConsoleOutputCP(CP_UTF8))
            std::atexit(RestoreCodePage);
        else
            OutputCodePage = 0;
    }
    // The progress line rewrites itself with the terminal's control sequences.
    for (std::FILE* stream : {stdout, stderr}) {
        DWORD mode = 0;
        if (GetConsoleMode(StreamHandle(stream), &mode))
            SetConsoleMode(StreamHandle(stream), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

std::vector<std::string> CommandLineArguments(int, char**) {
    // The narrow arguments are in the ANSI code page, which cannot hold every name.
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8FromWide(words[i]));
    LocalFree(words);
    return arguments;
}

} // namespace pelto::platform
