#include "foundation/platform/PrivateFolder.h"

#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto {
namespace {

namespace fs = std::filesystem;

// What another user, or an accident, may have left where the folder is to be.
TEST(PrivateFolderTest, OnlyAFolderOfTheUsersAloneIsAccepted) {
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
             fs::create_directories(Folder);
             ::chmod(Folder.c_str(), 0777);
         },
         true, pfOpen},
        {"a link to a folder of the user's",
         [](const std::string& Folder, const std::string& Elsewhere) {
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
            ASSERT_EQ(::lstat(folder.c_str(), &made), 0);
            EXPECT_EQ(made.st_mode & 0777, 0700u);
        }
    }
}

} // namespace
} // namespace pelto
