// The hold on a download's partial file, on the system's own files (on Windows under Wine).
#include "update/platform/FileHold.h"

#include "foundation/platform/File.h"
#include "foundation/platform/FileSystem.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace pelto::platform {
namespace {

TEST(FileHoldTest, OneHolderAtATime) {
    test::TempFolder folder;
    const std::string path = folder.Path() + "/map.pelto-download";
    TFileHold first, second;
    ASSERT_TRUE(first.TryTake(path)); // made when missing
    EXPECT_FALSE(second.TryTake(path));
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_TRUE(second.TryTake(path));
}

// What the download does while it holds the file: writes it, then renames it into place;
// the name is then free for the next holder.
TEST(FileHoldTest, HolderWritesAndRenamesTheFile) {
    test::TempFolder folder;
    const std::string partial = folder.Path() + "/map.pelto-download";
    const std::string placed = folder.Path() + "/map";
    TFileHold hold;
    ASSERT_TRUE(hold.TryTake(partial));
    TFile file;
    ASSERT_TRUE(file.Open(partial, TFileAccess::Truncate));
    ASSERT_EQ(file.Write("bytes", 5), 5u);
    ASSERT_TRUE(file.Close());
    ASSERT_TRUE(RenameFile(partial, placed));
    EXPECT_EQ(test::ReadFile(placed), "bytes");
    TFileHold next;
    EXPECT_TRUE(next.TryTake(partial));
}

TEST(FileHoldTest, RefusesWhatIsNoPlainFile) {
    test::TempFolder folder;
    const std::string sub = folder.Path() + "/folder";
    ASSERT_TRUE(MakeFolder(sub, 0700));
    TFileHold hold;
    EXPECT_FALSE(hold.TryTake(sub));
    EXPECT_FALSE(hold.TryTake(folder.Path() + "/missing/file"));
    EXPECT_FALSE(hold.Held());
}

} // namespace
} // namespace pelto::platform
