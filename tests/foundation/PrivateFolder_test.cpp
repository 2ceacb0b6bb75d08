/*
 * Puts a folder path into one state after another and checks which TPrivateFolderResult
 * MakePrivateFolder gives for it. Each platform has its own table of cases, and one loop runs
 * them: a fresh temporary folder, then Prepare, then the call, then a look at what is on disk. On
 * Windows the state is an access list written and read back as SDDL text, elsewhere it is mode
 * bits, owner and file type. A result of pfReady is not taken at its word on POSIX, where the mode
 * is read back, and on Windows the newly created folder's list is searched.
 */
#include "foundation/platform/PrivateFolder.h"

#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#if defined(_WIN32)
#include "foundation/Utf8Path.h"
#include "foundation/platform/WideText.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pelto {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
// Gives Folder the access list that the SDDL text describes.
void Protect(const std::string& Folder, const wchar_t* Sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The conversion allocates the descriptor, which is released with LocalFree at the end.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(Sddl, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    std::wstring name = platform::WideFromUtf8(Folder);
    // The protected flag cuts off inheritance, so entries of the temporary folder above cannot mix
    // with the list under test.
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, dacl, nullptr),
              ERROR_SUCCESS);
    // Freed last, because dacl points into this block and does not own memory of its own.
    LocalFree(descriptor);
}

// The folder's access list as SDDL text.
std::wstring AccessList(const std::string& Folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = platform::WideFromUtf8(Folder);
    // A failed read gives an empty text, in which the caller's search for the user's SID finds
    // nothing, so the failure shows up in the test.
    if (GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring result = text ? text : L"";
    LocalFree(text);
    LocalFree(descriptor);
    return result;
}

// The SID of the account running the test, as text that fits both an SDDL entry and a search in
// one.
std::wstring UserSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    char buffer[256];
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    wchar_t* text = nullptr;
    // User.Sid points into buffer, so the conversion has to happen while buffer is still in scope;
    // the token itself is no longer needed.
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
    std::wstring sid = text ? text : L"";
    LocalFree(text);
    return sid;
}

// Windows has no mode bits: the folder is made with an access list that names the user
// alone, and one that lets anybody else in is refused. Tried under Wine only, which keeps
// access lists as mode bits where the file system has no room for them and makes no
// symbolic links: the Linux cases of a link, of entries only for what is made inside and
// of another user's folder have no counterpart here.
TEST(PrivateFolderTest, OnlyAFolderOfTheUsersAloneIsAccepted) {
    struct Case {
        const char* Name;
        std::function<void(const std::string& Folder, const std::string& Elsewhere)> Prepare;
        bool Create;
        TPrivateFolderResult Expected;
    };
    const Case cases[] = {
        {"missing, created with its parents", [](auto&, auto&) {}, true, pfReady},
        {"missing, not to be created", [](auto&, auto&) {}, false, pfMissing},
        {"open to everyone",
         [](const std::string& Folder, auto&) {
             fs::create_directories(PathFromUtf8(Folder));
             // One entry allows (A) full access (FA) to Everyone (WD), and OICI passes it on to
             // files and folders made inside.
             Protect(Folder, L"D:P(A;OICI;FA;;;WD)");
         },
         true, pfOpen},
        {"everyone may look inside",
         [](const std::string& Folder, auto&) {
             fs::create_directories(PathFromUtf8(Folder));
             // The user has full access and Everyone only read (FR), so reading alone must be
             // enough for pfOpen.
             Protect(Folder, (L"D:P(A;OICI;FA;;;" + UserSid() + L")(A;OICI;FR;;;WD)").c_str());
         },
         true, pfOpen},
        {"a file",
         [](const std::string& Folder, auto&) {
             // Only the parents are made, which leaves the last name free for a plain file.
             fs::create_directories(PathFromUtf8(Folder).parent_path());
             std::ofstream(PathFromUtf8(Folder)) << "x";
         },
         true, pfNotOwned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempFolder temp;
        // The bytes C3 9C are one non-ASCII letter in UTF-8, so a path taken in the ANSI code page
        // would name another folder.
        const std::string folder = temp.Path() + "/AppData/Local/Pelto \xC3\x9Cpdater";
        c.Prepare(folder, temp.Path() + "/elsewhere");
        EXPECT_EQ(MakePrivateFolder(folder, c.Create), c.Expected);
        // What it made lets no one else in, whatever the folders above pass on.
        if (std::string(c.Name) == "missing, created with its parents") {
            const std::wstring list = AccessList(folder);
            EXPECT_NE(list.find(UserSid()), std::wstring::npos) << list;
            // The account is the last field of an entry, hence the semicolon and bracket:
            // Everyone, the built-in Users group and Authenticated Users.
            for (const wchar_t* others : {L";WD)", L";BU)", L";AU)"})
                EXPECT_EQ(list.find(others), std::wstring::npos) << list;
        }
    }
}
#else

// What another user, or an accident, may have left where the folder is to be.
TEST(PrivateFolderTest, OnlyAFolderOfTheUsersAloneIsAccepted) {
    // Only root can give a folder away, so the last case expects a different result without it.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* Name;
        std::function<void(const std::string& Folder, const std::string& Elsewhere)> Prepare;
        bool Create;
        TPrivateFolderResult Expected;
    };
    const Case cases[] = {
        {"missing, created with its parents", [](auto&, auto&) {}, true, pfReady},
        {"missing, not to be created", [](auto&, auto&) {}, false, pfMissing},
        {"the user's, mode 0700",
         [](const std::string& Folder, auto&) {
             fs::create_directories(Folder);
             ::chmod(Folder.c_str(), 0700);
         },
         false, pfReady},
        {"open to all",
         [](const std::string& Folder, auto&) {
             // The mode is set separately because the umask trims it at creation: 0777 under 022
             // would become 0755.
             fs::create_directories(Folder);
             ::chmod(Folder.c_str(), 0777);
         },
         true, pfOpen},
        {"a link to a folder of the user's",
         [](const std::string& Folder, const std::string& Elsewhere) {
             // The target would pass by itself at 0700, so pfLink can come only from the link.
             fs::create_directories(Elsewhere);
             ::chmod(Elsewhere.c_str(), 0700);
             fs::create_directories(fs::path(Folder).parent_path());
             fs::create_directory_symlink(Elsewhere, Folder);
         },
         true, pfLink},
        {"a file",
         [](const std::string& Folder, auto&) {
             fs::create_directories(fs::path(Folder).parent_path());
             std::ofstream(Folder) << "x";
         },
         true, pfNotOwned},
        {"another user's",
         [root](const std::string& Folder, auto&) {
             fs::create_directories(Folder);
             ::chmod(Folder.c_str(), 0700);
             // Without root the folder stays the user's own at 0700, and pfReady is then the right
             // answer.
             if (root) {
                 EXPECT_EQ(::chown(Folder.c_str(), 65534, 65534), 0);
             }
         },
         true, root ? pfNotOwned : pfReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempFolder temp;
        const std::string folder = temp.Path() + "/home/.cache/pelto-updater";
        c.Prepare(folder, temp.Path() + "/elsewhere");
        EXPECT_EQ(MakePrivateFolder(folder, c.Create), c.Expected);
        if (c.Expected == pfReady) {
            struct stat made {};
            // Unlike stat, lstat does not follow a link, so the mode checked belongs to the path
            // itself.
            ASSERT_EQ(::lstat(folder.c_str(), &made), 0);
            // The mask drops the file type bits, leaving the permissions to be compared exactly.
            EXPECT_EQ(made.st_mode & 0777, 0700u);
        }
    }
}

#endif

} // namespace
} // namespace pelto
