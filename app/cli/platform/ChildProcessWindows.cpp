/*
 * Starts, watches and ends child processes through the process handle, which is kept in End. That
 * one handle serves for waiting, for the exit status and for killing, so ReleaseChild must come
 * after the last ChildEnded or KillChild. StartChild finds the program itself and hands Windows
 * its path, the command line and the environment separately.
 */
#include "app/cli/platform/ChildProcess.h"

#include "foundation/platform/WideText.h"
#include "update/platform/CommandLine.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace pelto::platform {
namespace {

// Names are compared without regard to case, as Windows does. With "Path=C:\Tools" and the name
// "PATH", entry[4] is '=', the first four characters match, and the text from index 5 is returned.
std::string ValueIn(const std::vector<std::string>& Environment, std::string_view Name) {
    for (const std::string& entry : Environment)
        if (entry.size() > Name.size() && entry[Name.size()] == '=' &&
            CompareStringOrdinal(WideFromUtf8(entry.substr(0, Name.size())).c_str(), -1,
                                 WideFromUtf8(Name).c_str(), -1, TRUE) == CSTR_EQUAL)
            return entry.substr(Name.size() + 1);
    return {};
}

bool IsFile(const std::wstring& Path) {
    const DWORD attributes = GetFileAttributesW(Path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The program Word names: a path as it is; a bare name in the folders of PATH only (never the
// current folder, where anyone's download may lie), with ".exe" when it names no extension.
std::wstring FindProgram(const std::string& Word, const std::vector<std::string>& Environment) {
    const std::wstring word = WideFromUtf8(Word);
    // Returned unchecked; if there is no such program, CreateProcessW reports it.
    if (word.find_first_of(L"\\/:") != std::wstring::npos)
        return word;
    const bool bare = word.find(L'.') == std::wstring::npos;
    const std::wstring path = WideFromUtf8(ValueIn(Environment, "PATH"));
    size_t begin = 0;
    while (begin < path.size()) {
        // For "C:\A;;C:\B" the pieces are 0 to 4, an empty one at 5, and 6 to 10. The empty one is
        // skipped, since it would turn into a path at the root of the current drive.
        const size_t end = std::min(path.find(L';', begin), path.size());
        if (end > begin) {
            std::wstring candidate = path.substr(begin, end - begin) + L"\\" + word;
            if (bare)
                candidate += L".exe";
            if (IsFile(candidate))
                return candidate;
        }
        begin = end + 1;
    }
    return {};
}

} // namespace

std::vector<std::string> OwnEnvironment() {
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return entries;
    // The block is a run of strings, each ended by a null, with an empty string after the last;
    // the step of length plus one lands on the next entry.
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
        if (*entry != L'=') // the per-drive current folders ("=C:=C:\\...")
            entries.push_back(Utf8FromWide(entry));
    FreeEnvironmentStringsW(block);
    return entries;
}

std::optional<TChild> StartChild(const std::vector<std::string>& Words,
                                 std::vector<std::string> Environment, std::string& Reason) {
    if (Words.empty()) {
        Reason = "no program named";
        return std::nullopt;
    }
    // Searches the PATH of the environment meant for the child, not this program's own.
    const std::wstring program = FindProgram(Words[0], Environment);
    if (program.empty()) {
        Reason = "not found in the folders of PATH";
        return std::nullopt;
    }
    // Kept in a variable because CreateProcessW may write into the command line it is given.
    std::wstring line = WideFromUtf8(WindowsCommandLine(Words));
    std::wstring block;
    // The same layout as in OwnEnvironment: A=1 and B=2 become "A=1", null, "B=2", null, and one
    // more null to end the block.
    for (const std::string& entry : Environment)
        block += WideFromUtf8(entry) + L'\0';
    block += L'\0';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The block is wide text, which CREATE_UNICODE_ENVIRONMENT has to announce; FALSE keeps this
    // program's handles from being inherited.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process)) {
        Reason = "cannot be started (error " + std::to_string(GetLastError()) + ")";
        return std::nullopt;
    }
    // Only the process handle is needed later; closing the thread's does not stop the child.
    CloseHandle(process.hThread);
    return TChild{static_cast<intptr_t>(process.dwProcessId),
                  {reinterpret_cast<intptr_t>(process.hProcess)}};
}

std::optional<TChildEnd> ChildEnded(const TChild& Child) {
    const HANDLE process = reinterpret_cast<HANDLE>(Child.End.Native);
    DWORD status = 0;
    // The wait of zero comes first because the exit code alone cannot tell: a running process
    // reports 259, which a program may also return.
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &status))
        return std::nullopt;
    // There are no signals here, so Exited is always true; a child ended by KillChild has status
    // 1.
    return TChildEnd{true, static_cast<int>(status)};
}

void KillChild(const TChild& Child) {
    const HANDLE process = reinterpret_cast<HANDLE>(Child.End.Native);
    TerminateProcess(process, 1);
    // TerminateProcess only asks for the end and returns at once; the wait makes sure the child is
    // gone.
    WaitForSingleObject(process, INFINITE);
}

void ReleaseChild(TChild& Child) {
    if (Child.End.Valid())
        CloseHandle(reinterpret_cast<HANDLE>(Child.End.Native));
    Child.End = {};
}

} // namespace pelto::platform
