#include "settings/platform/ReplaceFile.h"

#include "foundation/platform/NativeFile.h"

#include <atomic>
#include <system_error>

namespace pelto::platform {
namespace {

bool WriteAll(HANDLE File, std::string_view Content) {
    while (!Content.empty()) {
        const DWORD piece =
            Content.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(Content.size());
        DWORD written = 0;
        if (!WriteFile(File, Content.data(), piece, &written, nullptr) || written == 0)
            return false;
        Content.remove_prefix(written);
    }
    return true;
}

// A name beside FileName that nothing holds yet, made as an empty file.
TNativeHandle CreateBeside(const std::string& FileName, std::wstring& Temporary) {
    static std::atomic<unsigned> counter{0};
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        const unsigned long long tag =
            (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
            (counter++ * 2654435761u);
        Temporary = WidePath(FileName + "." + std::to_string(tag % 1000000));
        // The new file takes the protection of its folder, which below the user's own
        // folders is the user's alone.
        TNativeHandle file(CreateFileW(Temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.Valid())
            return file;
        error = GetLastError();
    }
    // The category adds the system's own words for the code.
    throw std::system_error(static_cast<int>(error), std::system_category(),
                            "cannot create a file beside " + FileName);
}

} // namespace

bool ReplaceFileContents(const std::string& FileName, std::string_view Content) {
    if (NamesDevice(FileName))
        throw std::system_error(ERROR_BAD_PATHNAME, std::system_category(),
                                FileName + " names a device");
    std::wstring temporary;
    TNativeHandle file = CreateBeside(FileName, temporary);
    bool ok = WriteAll(file.Get(), Content) && FlushFileBuffers(file.Get());
    ok = file.Close() && ok;
    // A link in the file's place is replaced, never followed; write-through returns once
    // the new entry is on the medium.
    if (ok)
        ok = MoveFileExW(temporary.c_str(), WidePath(FileName).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok)
        DeleteFileW(temporary.c_str());
    return ok;
}

} // namespace pelto::platform
