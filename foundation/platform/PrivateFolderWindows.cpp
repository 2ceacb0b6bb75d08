#include "foundation/platform/PrivateFolder.h"

#include "foundation/FileUtils.h"
#include "foundation/platform/NativeFile.h"

#include <aclapi.h>
#include <sddl.h>

namespace pelto {
namespace {

using platform::CurrentUserSid;
using platform::TNativeHandle;

// What another user could do in the folder: see, enter, or put something in it.
constexpr ACCESS_MASK AnyUse = FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                               FILE_TRAVERSE | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE;

// The folder gets a list of its own that names the user alone (inherited by what is made
// in it), whatever its parent would pass on: the folder may lie anywhere (a shared temporary
// folder, a test's), so the protection of the user's own folders above it is not relied on.
bool CreateForUserAlone(const std::wstring& Folder) {
    wchar_t* user = nullptr;
    if (!CurrentUserSid() || !ConvertSidToStringSidW(CurrentUserSid(), &user))
        return false;
    const std::wstring sddl = std::wstring(L"O:") + user + L"D:P(A;OICI;FA;;;" + user + L")";
    LocalFree(user);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl.c_str(), SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr))
        return false;
    const bool made = CreateDirectoryW(Folder.c_str(), &attributes) != 0;
    LocalFree(attributes.lpSecurityDescriptor);
    return made;
}

} // namespace

TPrivateFolderResult MakePrivateFolder(const std::string& Folder, bool Create) {
    if (Folder.empty() || platform::NamesDevice(Folder))
        return pfMissing;
    const std::wstring folder = platform::WidePath(Folder);
    if (Create) {
        const auto separator = Folder.find_last_of("/\\");
        if (separator != std::string::npos && separator > 0)
            ForceDirectories(Folder.substr(0, separator));
        CreateForUserAlone(folder);
    }
    const TNativeHandle entry = platform::OpenForQuery(Folder, false);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!entry.Valid() ||
        !GetFileInformationByHandleEx(entry.Get(), FileAttributeTagInfo, &tag, sizeof tag))
        return pfMissing;
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return pfLink;
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return pfNotOwned;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = folder;
    if (GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return pfNotOwned;
    TPrivateFolderResult result = pfReady;
    if (!owner || !CurrentUserSid() || !EqualSid(owner, CurrentUserSid()))
        result = pfNotOwned;
    // Only the user's own entries count as private: the owner passed is the user.
    else if (platform::OthersAllowed(dacl, owner, AnyUse))
        result = pfOpen;
    LocalFree(descriptor);
    return result;
}

} // namespace pelto
