#include "foundation/platform/FileSystem.h"

#include "foundation/platform/File.h"
#include "foundation/platform/NativeFile.h"
#include "foundation/platform/WideText.h"

#include <aclapi.h>
#include <shlwapi.h>

namespace pelto::platform {
namespace {

bool IsLinkTag(DWORD Tag) {
    return Tag == IO_REPARSE_TAG_SYMLINK || Tag == IO_REPARSE_TAG_MOUNT_POINT;
}

// A folder's name with the separator that the Windows calls want at its end.
std::wstring FolderPattern(const std::string& Folder) {
    std::wstring pattern = WidePath(Folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/')
        pattern += L'\\';
    return pattern + L'*';
}

} // namespace

TEntryInfo EntryAt(const std::string& Path, bool FollowLink) {
    TEntryInfo info;
    if (Path.empty())
        return info;
    if (NamesDevice(Path)) {
        info.Kind = TEntryKind::Other;
        info.Size = 0;
        return info;
    }
    const TNativeHandle entry = OpenForQuery(Path, FollowLink);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    FILE_STANDARD_INFO standard{};
    if (!entry.Valid() ||
        !GetFileInformationByHandleEx(entry.Get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        !GetFileInformationByHandleEx(entry.Get(), FileStandardInfo, &standard, sizeof standard))
        return info;
    info.Size = standard.EndOfFile.QuadPart;
    if (!FollowLink && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        IsLinkTag(tag.ReparseTag))
        info.Kind = TEntryKind::Link;
    else if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        info.Kind = TEntryKind::Folder;
    else if (GetFileType(entry.Get()) == FILE_TYPE_DISK)
        info.Kind = TEntryKind::File;
    else
        info.Kind = TEntryKind::Other;
    return info;
}

bool EntryNames(const std::string& Folder, std::vector<std::string>& Names) {
    Names.clear();
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(FolderPattern(Folder).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        // An empty root has no "." to find.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            Names.push_back(Utf8FromWide(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool MaskMatchesNoCase(const std::string& Mask, const std::string& Name) {
    // One pattern, never a list: a ';' in a mask is a character of the name.
    return PathMatchSpecExW(WideFromUtf8(Name).c_str(), WideFromUtf8(Mask).c_str(), PMSF_NORMAL) ==
           S_OK;
}

bool MakeFolder(const std::string& Folder, unsigned /*Mode*/) {
    // A new folder takes the protection its parent passes on; below the user's own folders
    // that is the user's alone.
    return !NamesDevice(Folder) && CreateDirectoryW(WidePath(Folder).c_str(), nullptr) != 0;
}

bool RemoveFile(const std::string& Path) {
    if (NamesDevice(Path))
        return false;
    const std::wstring path = WidePath(Path);
    if (DeleteFileW(path.c_str()))
        return true;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // A link to a folder is removed as a folder; the folder it names stays.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return RemoveDirectoryW(path.c_str()) != 0;
    // As on Linux, the file's own read-only mark does not keep it in a folder the user may
    // change.
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
        if (DeleteFileW(path.c_str()))
            return true;
        SetFileAttributesW(path.c_str(), attributes);
    }
    return false;
}

bool RenameFile(const std::string& From, const std::string& To) {
    return MoveFileExW(WidePath(From).c_str(), WidePath(To).c_str(), MOVEFILE_REPLACE_EXISTING) !=
           0;
}

bool LinkFile(const std::string& Existing, const std::string& NewName) {
    return CreateHardLinkW(WidePath(NewName).c_str(), WidePath(Existing).c_str(), nullptr) != 0;
}

bool OthersMayRead(const std::string& Path) {
    if (NamesDevice(Path))
        return true;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring path = WidePath(Path);
    if (GetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return true;
    const bool others = OthersAllowed(dacl, owner, FILE_READ_DATA | GENERIC_READ);
    LocalFree(descriptor);
    return others;
}

} // namespace pelto::platform
