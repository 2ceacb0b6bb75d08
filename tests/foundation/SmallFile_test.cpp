#include "foundation/SmallFile.h"

#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pelto {
namespace {

constexpr size_t Cap = 1024;

#if defined(_WIN32)
// Names that Windows opens as a device in any folder, and a pipe of the test's own: none is
// ever opened (a pipe's one instance would be taken, a port's lines would change).
TEST(SmallFileTest, DeviceNamesAreNeverOpened) {
    const test::TempFolder folder;
    const std::wstring pipeName =
        L"\\\\.\\pipe\\pelto-small-file-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1,
                                         0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::string pipePath(pipeName.begin(), pipeName.end());
    const std::string cases[] = {
        pipePath,
        "//./pipe/pelto-small-file-" + std::to_string(GetCurrentProcessId()),
        "NUL",
        "CONIN$",
        folder.Path() + "/nul",
        folder.Path() + "/COM1.txt",
        folder.Path() + "/lpt2 .log",
        "C:NUL",
        "\\\\?\\GLOBALROOT\\Device\\Null",
        folder.Path(),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        std::string content = "stale";
        EXPECT_EQ(ReadSmallFile(path, Cap, content), sfNotRegular);
        EXPECT_EQ(content, "");
    }
    // The pipe's only instance is still free for a client.
    const HANDLE client =
        CreateFileW(pipeName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(client);
    CloseHandle(pipe);

    // A file whose name only begins like a device is a file.
    const std::string console = folder.WriteFile("console.txt", "x");
    std::string content;
    EXPECT_EQ(ReadSmallFile(console, Cap, content), sfRead);
    EXPECT_EQ(content, "x");
}
#else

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
    EXPECT_EQ(ReadSmallFile(path, Cap, content), sfUnreadable);
}

#endif

} // namespace
} // namespace pelto
