#include "update/platform/FileSystemKey.h"

#include "device/platform/CriticalErrorsWindows.h"
#include "foundation/Utf8Path.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace pelto::platform {

std::string FileSystemIdentifierAt(const std::string& Root) {
    // An empty slot must not bring up the system's "insert a disk" dialog.
    const TNoCriticalErrorDialogs quiet;
    // Only a volume's own root names a medium; a folder below one is a plain folder.
    const std::wstring root = PathFromUtf8(Root).wstring();
    wchar_t volume[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(root.c_str(), volume, MAX_PATH))
        return {};
    // Written either way ("E:\", "E:/"), compared as the system writes a volume's root.
    std::wstring given = root;
    std::replace(given.begin(), given.end(), L'/', L'\\');
    if (!given.empty() && given.back() != L'\\')
        given += L'\\';
    if (_wcsicmp(given.c_str(), volume) != 0)
        return {};
    DWORD serial = 0;
    if (!GetVolumeInformationW(volume, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return {};
    // Written as Windows shows it (the dir command's "Volume Serial Number is XXXX-XXXX").
    char text[16];
    std::snprintf(text, sizeof text, "%04lX-%04lX", static_cast<unsigned long>(serial >> 16),
                  static_cast<unsigned long>(serial & 0xFFFF));
    return text;
}

} // namespace pelto::platform
