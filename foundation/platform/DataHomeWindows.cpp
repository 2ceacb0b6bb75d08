#include "foundation/platform/DataHome.h"

#include "foundation/platform/NativeFile.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace pelto::platform {
namespace {

// The user's own known folder, or empty when Windows cannot tell it. Nothing is created: a
// folder that does not exist yet is still named.
std::string KnownFolder(REFKNOWNFOLDERID Folder) {
    wchar_t* path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(Folder, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        result = Utf8PathFromWide(path);
    CoTaskMemFree(path);
    return result;
}

} // namespace

// Per user, never the design's machine-wide folder: that would share the settings, and with
// them a relay's password, between the users of one computer. What roams with the user
// (settings, the *.conf files) is in %APPDATA%; logs and downloads stay on this computer in
// %LOCALAPPDATA%.
std::string DataHomeFolder() {
    return KnownFolder(FOLDERID_LocalAppData);
}

std::string ConfigHomeFolder() {
    return KnownFolder(FOLDERID_RoamingAppData);
}

std::string StateHomeFolder() {
    return KnownFolder(FOLDERID_LocalAppData);
}

std::string CacheHomeFolder() {
    return KnownFolder(FOLDERID_LocalAppData);
}

} // namespace pelto::platform
