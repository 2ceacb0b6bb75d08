#include "update/platform/FileSystemKey.h"

#include "foundation/Utf8Path.h"

#include <windows.h>

#include <cstdio>

namespace pelto::platform {

std::string FileSystemIdentifierAt(const std::string& Root) {
    // Only a volume's own root names a medium; a folder below one is a plain folder.
    const std::wstring root = PathFromUtf8(Root).wstring();
    wchar_t volume[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(root.c_str(), volume, MAX_PATH))
        return {};
    std::wstring given = root;
    if (!given.empty() && given.back() != L'\\' && given.back() != L'/')
        given += L'\\';
    if (_wcsicmp(given.c_str(), volume) != 0)
        return {};
    DWORD serial = 0;
    // An empty slot must not bring up the system's "insert a disk" dialog.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const BOOL read =
        GetVolumeInformationW(volume, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
    SetErrorMode(previous);
    if (!read)
        return {};
    // Written as Windows shows it (the dir command's "Volume Serial Number is XXXX-XXXX").
    char text[16];
    std::snprintf(text, sizeof text, "%04lX-%04lX", static_cast<unsigned long>(serial >> 16),
                  static_cast<unsigned long>(serial & 0xFFFF));
    return text;
}

} // namespace pelto::platform
