// The Wine prefix that the Windows programs are tried in: a copy of the build's template in
// the test's own folder, with only what the test maps and sets, and a server that ends with it.
#include "tests/support/WinePrefix.h"

#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pelto::test {
namespace {
namespace fs = std::filesystem;

TEST(WinePrefix, MappedDriveIsTheTestsFolder) {
    TempFolder temp;
    const std::string device = temp.Path() + "/device";
    temp.WriteFile("device/PELTO.NAV", "from Linux\r\n");
    WinePrefix prefix(temp.Path());
    ASSERT_EQ(prefix.MapDrive('E', device), "E:\\");

    const ToolResult read = prefix.Run({"cmd", "/c", "type", "E:\\PELTO.NAV"});
    ASSERT_TRUE(read.Ok()) << read.Output;
    EXPECT_NE(read.Output.find("from Linux"), std::string::npos) << read.Output;

    const ToolResult written = prefix.Run({"cmd", "/c", "echo from Windows>E:\\written.txt"});
    ASSERT_TRUE(written.Ok()) << written.Output;
    EXPECT_EQ(ReadFile(device + "/written.txt"), "from Windows\r\n");
}

// Nothing of the machine is a drive: no medium it has mounted, no drive but C: and the
// Linux root Z: that the tests' paths go through.
TEST(WinePrefix, SeesNoDriveOfTheMachine) {
    TempFolder temp;
    WinePrefix prefix(temp.Path());
    const ToolResult drives = prefix.Run(
        {"cmd", "/c",
         "for %d in (A B D E F G H I J K L M N O P Q R S T U V W X Y) do @if exist %d:\\ echo %d"});
    ASSERT_TRUE(drives.Ok()) << drives.Output;
    EXPECT_EQ(drives.Output, "");
    // The user's folders are the prefix's own, not links into the machine's home.
    for (const auto& entry : fs::directory_iterator(prefix.DriveC() + "/users"))
        for (const auto& folder : fs::directory_iterator(entry.path()))
            EXPECT_FALSE(fs::is_symlink(folder.path())) << folder.path();
}

struct UserCase {
    const char* Name;
    const char* AsciiPart; // what the console's code page keeps of it
};

class WinePrefixUser : public ::testing::TestWithParam<UserCase> {};

// The user's name reaches %USERNAME% and the folders below it, and a file written to
// %APPDATA% lands in the prefix under that name, non-ASCII letters and all.
TEST_P(WinePrefixUser, AppDataFollowsTheUser) {
    TempFolder temp;
    WinePrefix prefix(temp.Path());
    prefix.SetUser(GetParam().Name);

    const ToolResult wrote = prefix.Run({"cmd", "/c",
                                         "cd /d %APPDATA%&& echo %USERNAME%>roaming.txt&& cd /d "
                                         "%LOCALAPPDATA%&& echo x>local.txt"});
    ASSERT_TRUE(wrote.Ok()) << wrote.Output;
    const fs::path profile = fs::path(prefix.DriveC()) / "users" / GetParam().Name / "AppData";
    EXPECT_TRUE(fs::exists(profile / "Local" / "local.txt")) << wrote.Output;
    EXPECT_NE(ReadFile((profile / "Roaming" / "roaming.txt").string()).find(GetParam().AsciiPart),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Names, WinePrefixUser,
                         ::testing::Values(UserCase{"Jurgen", "Jurgen"},
                                           UserCase{"J\xc3\xbcrgen", "rgen"},
                                           UserCase{"Ren\xc3\xa9\x65 Ol\xc3\xa1h", "h"}));

TEST(WinePrefix, ServerEndsWithThePrefix) {
    TempFolder temp;
    std::string path;
    {
        WinePrefix prefix(temp.Path());
        path = prefix.Path();
        EXPECT_TRUE(fs::exists(path + "/drive_c"));
        EXPECT_TRUE(prefix.ServerRunning());
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(temp.Path()));
    }
    EXPECT_FALSE(WineServerRunning(path));
    // A second prefix in the same folder comes up with a server of its own again.
    WinePrefix again(temp.Path());
    EXPECT_TRUE(again.ServerRunning());
}

} // namespace
} // namespace pelto::test
