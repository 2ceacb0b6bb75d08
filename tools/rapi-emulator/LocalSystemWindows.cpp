/*
 * Serves the emulator's requests to the system with Win32 calls. Paths and switches are UTF-8
 * outside and wide text at each call, and a TLocalFile holds a HANDLE as an integer. The end of a
 * thread is learned through DllMain, which runs the function WhenThreadEnds stored, so that part
 * works only while this code is built into a DLL.
 */
#include "LocalSystem.h"

#include "foundation/Utf8Path.h"
#include "foundation/platform/WideText.h"

#include <windows.h>

#include <atomic>

#include <string_view>

namespace pelto::rapiemu {
namespace {

DWORD CreationOf(uint32_t Disposition) {
    switch (Disposition) {
    case RAPI_CREATE_NEW:
        return CREATE_NEW;
    case RAPI_CREATE_ALWAYS:
        return CREATE_ALWAYS;
    case RAPI_OPEN_EXISTING:
        return OPEN_EXISTING;
    case RAPI_OPEN_ALWAYS:
        return OPEN_ALWAYS;
    case RAPI_TRUNCATE_EXISTING:
        return TRUNCATE_EXISTING;
    default:
        // No Win32 creation disposition is 0, so it can stand for an unknown one.
        return 0;
    }
}

HANDLE HandleOf(TLocalFile File) {
    return reinterpret_cast<HANDLE>(File);
}

// What runs when a thread ends; the same function for every thread.
std::atomic<void (*)()> GThreadEnd{nullptr};

} // namespace

RAPI_EVENT MakeConnectionEvent() {
    // Manual reset: it stays signalled for every wait on it, as the eventfd stays readable.
    return ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

void SignalConnectionEvent(RAPI_EVENT Event) {
    ::SetEvent(Event);
}

void CloseConnectionEvent(RAPI_EVENT Event) {
    ::CloseHandle(Event);
}

TLocalFile OpenLocalFile(const std::string& Path, bool Read, bool Write, uint32_t Disposition) {
    const DWORD creation = CreationOf(Disposition);
    if (!creation)
        return -1;
    const DWORD access = (Read ? GENERIC_READ : 0) | (Write ? GENERIC_WRITE : 0);
    // Sharing everything, deletion included, keeps an open file from blocking other opens or a
    // delete, much as on Linux.
    HANDLE file = ::CreateFileW(PathFromUtf8(Path).c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<TLocalFile>(file);
}

int64_t ReadLocalFile(TLocalFile File, void* Buffer, uint32_t Count) {
    // Stays 0 when Count is 0 and no call is made. At the end of a file ReadFile succeeds with 0
    // bytes, so the end is not taken for a failure.
    DWORD done = 0;
    if (Count && !::ReadFile(HandleOf(File), Buffer, Count, &done, nullptr))
        return -1;
    return done;
}

int64_t WriteLocalFile(TLocalFile File, const void* Buffer, uint32_t Count) {
    DWORD done = 0;
    if (Count && !::WriteFile(HandleOf(File), Buffer, Count, &done, nullptr))
        return -1;
    return done;
}

int64_t SeekLocalFile(TLocalFile File, int64_t Distance, uint32_t Method) {
    const DWORD method = Method == RAPI_FILE_BEGIN     ? FILE_BEGIN
                         : Method == RAPI_FILE_CURRENT ? FILE_CURRENT
                         : Method == RAPI_FILE_END     ? FILE_END
                                                       : MAXDWORD;
    LARGE_INTEGER distance{}, position{};
    distance.QuadPart = Distance;
    if (method == MAXDWORD || !::SetFilePointerEx(HandleOf(File), distance, &position, method))
        return -1;
    return position.QuadPart;
}

int64_t LocalFileSize(TLocalFile File) {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(HandleOf(File), &size) ? size.QuadPart : -1;
}

void CloseLocalFile(TLocalFile File) {
    ::CloseHandle(HandleOf(File));
}

TLocalKind LocalKindOf(const std::string& Path) {
    const DWORD attributes = ::GetFileAttributesW(PathFromUtf8(Path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TLocalKind::None;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TLocalKind::Folder : TLocalKind::File;
}

bool DeleteLocalFile(const std::string& Path) {
    return ::DeleteFileW(PathFromUtf8(Path).c_str()) != 0;
}

bool MakeLocalFolder(const std::string& Path) {
    return ::CreateDirectoryW(PathFromUtf8(Path).c_str(), nullptr) != 0;
}

void WhenThreadEnds(void (*Done)()) {
    // One slot for the whole process, where a later call replaces the function. It then runs for
    // every thread whose end is reported, even one that never called this, so Done must cope with
    // a thread that has nothing to clean up.
    GThreadEnd = Done;
}

std::optional<std::string> EnvironmentValue(const char* Name) {
    // Read wide: the narrow environment is in the ANSI code page, and a folder's name is not.
    const std::wstring name(Name, Name + std::string_view(Name).size());
    // This size counts the closing null, while the second call's length does not: "C:\a" gives 5,
    // then 4. A variable set to nothing gives 1, which tells it from an unset one, 0.
    const DWORD size = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name.c_str(), value.data(), size);
    // Had the value grown between the two calls, the second would return the larger size it needs
    // and leave no usable text.
    if (length >= size)
        return std::nullopt;
    value.resize(length);
    return platform::Utf8FromWide(value);
}

} // namespace pelto::rapiemu

// The system tells the DLL of each thread that ends, on that thread.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*Instance*/, DWORD Reason, LPVOID /*Reserved*/) {
    // This runs under the system's loader lock, so the stored function must not wait for another
    // thread to start or end. Threads cut off by the end of the process get no such call.
    if (Reason == DLL_THREAD_DETACH)
        if (void (*done)() = pelto::rapiemu::GThreadEnd.load())
            done();
    return TRUE;
}
