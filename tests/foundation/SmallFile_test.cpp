/*
 * Checks that ReadSmallFile returns the content of regular files up to a cap and refuses
 * everything else without blocking or reading endlessly. One table pairs paths with the expected
 * result and content; a separate test covers a file whose mode forbids opening.
 */
#include "foundation/SmallFile.h"

#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto {
namespace {

constexpr size_t Cap = 1024;

TEST(SmallFileTest, OnlyRegularFilesUpToTheCapAreRead) {
    const test::TempFolder folder;
    const std::string fifo = folder.Path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zeroLink = folder.Path() + "/zero";
    ASSERT_EQ(::symlink("/dev/zero", zeroLink.c_str()), 0);
    const std::string textLink = folder.Path() + "/text-link";
    // The target is relative to the link's own folder and does not exist until the table below
    // writes "exact".
    ASSERT_EQ(::symlink("exact", textLink.c_str()), 0);

    // The cap is inclusive: 1024 bytes are read and 1025 are too large. A path leading through a
    // regular file counts as missing.
    const struct {
        std::string Path;
        TSmallFileResult Expected;
        std::string Content;
    } cases[] = {
        {folder.WriteFile("exact", std::string(Cap, 'x')), sfRead, std::string(Cap, 'x')},
        {textLink, sfRead, std::string(Cap, 'x')}, // a user's own link is followed
        {folder.WriteFile("empty", ""), sfRead, ""},
        {folder.WriteFile("large", std::string(Cap + 1, 'x')), sfTooLarge, ""},
        {folder.Path() + "/missing", sfMissing, ""},
        {folder.Path() + "/exact/below", sfMissing, ""},
        {folder.Path(), sfNotRegular, ""},
        {fifo, sfNotRegular, ""}, // would wait for a writer forever
        {"/dev/zero", sfNotRegular, ""},
        {zeroLink, sfNotRegular, ""}, // would never end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        // The old text has to be gone after every call, including the refused ones, so a caller
        // cannot mistake it for content.
        std::string content = "stale";
        EXPECT_EQ(ReadSmallFile(c.Path, Cap, content), c.Expected);
        EXPECT_EQ(content, c.Content);
    }
}

TEST(SmallFileTest, AFileThatCannotBeOpenedIsUnreadable) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads through file modes";
    const test::TempFolder folder;
    const std::string path = folder.WriteFile("secret", "x");
    ::chmod(path.c_str(), 0);
    std::string content;
    // The file exists, so the result must differ from that for a missing one.
    EXPECT_EQ(ReadSmallFile(path, Cap, content), sfUnreadable);
}

} // namespace
} // namespace pelto
