#include "foundation/FileUtils.h"
#include "foundation/Md5.h"
#include "foundation/Utf8Path.h"
#include "foundation/platform/DurableFile.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/ReadOnlyFile.h"
#include "tests/support/TempDataFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace pelto {
namespace {

using test::ReadFile;
using test::TempFolder;

TEST(DrivePathTest, JoinsDeviceRelativePaths) {
    struct Case {
        const char* path;
        const char* drive;
        const char* expected;
    } cases[] = {
        {"Maps", "E", "E:\\Maps"},
        {"\\Maps", "E", "E:\\Maps"},
        {"Maps", "E:\\", "E:\\Maps"},
        {"\\Maps", "", "Maps"},
        {"", "0", "0:\\"},
        {"2577\\MSOARIX.EXE", "/media/anna/PELTO", "/media/anna/PELTO/2577/MSOARIX.EXE"},
        {"/Radar/data.fln", "/media/anna/PELTO/", "/media/anna/PELTO/Radar/data.fln"},
        {"", "/media/anna/PELTO", "/media/anna/PELTO/"},
        {"2577\\MSOARIX.EXE", "/media/anna/P7\\", "/media/anna/P7\\/2577/MSOARIX.EXE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrivePath(c.path, c.drive), c.expected) << c.path << " on " << c.drive;
}

TEST(ListFilesTest, MatchesMaskIgnoringCaseAndListsSubFolders) {
    TempFolder dir;
    dir.WriteFile("a.cit", "1");
    dir.WriteFile("B.CIT", "2");
    dir.WriteFile("c.fln", "3");
    dir.WriteFile("noext", "4");
    std::filesystem::create_directory(dir.Path() + "/sub.cit");

    auto cit = ListFiles(dir.Path(), "*.cit");
    std::sort(cit.begin(), cit.end());
    const std::vector<std::string> expected = {dir.Path() + "/B.CIT", dir.Path() + "/a.cit",
                                               dir.Path() + "/sub.cit"};
    EXPECT_EQ(cit, expected);
    EXPECT_EQ(ListFiles(dir.Path() + "/", "*.*").size(), 5u);
    EXPECT_TRUE(ListFiles(dir.Path() + "/missing", "*.*").empty());
#if defined(_WIN32)
    // A folder written as Windows writes drives ("E:\\", "E:\\Radar") lists its entries so
    // spelled, whether or not it ends in its separator.
    std::string backslashed = dir.Path();
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    for (const std::string& folder : {backslashed, backslashed + "\\"}) {
        SCOPED_TRACE(folder);
        auto listed = ListFiles(folder, "*.cit");
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed,
                  (std::vector<std::string>{backslashed + "\\B.CIT", backslashed + "\\a.cit",
                                            backslashed + "\\sub.cit"}));
    }
#endif
}

// A listed name is the text a caller would make of the folder and the name: a device's
// writes are matched by it (a Windows device's folders are written with '\').
TEST(ListFilesTest, NamesFilesAsTheFolderIsWritten) {
    TempFolder dir;
    dir.WriteFile("a.part", "1");
    std::string folder = dir.Path();
#ifdef _WIN32
    std::replace(folder.begin(), folder.end(), '/', '\\');
    const std::string separator = "\\";
#else
    const std::string separator = "/";
#endif
    for (const std::string& written : {folder, folder + separator})
        EXPECT_EQ(ListFiles(written, "*.part"),
                  std::vector<std::string>{folder + separator + "a.part"})
            << written;
}

TEST(FileSizeTest, MissingEmptyAndFilled) {
    TempFolder dir;
    EXPECT_EQ(FileSizeOf(dir.Path() + "/missing"), -1);
    EXPECT_EQ(FileSizeOf(dir.WriteFile("empty", "")), 0);
    EXPECT_EQ(FileSizeOf(dir.WriteFile("five", "12345")), 5);
}

TEST(Md5Test, KnownDigestsAndComparison) {
    TempFolder dir;
    const std::string abc = dir.WriteFile("abc", "abc");
    const std::string abcUpper = dir.WriteFile("abc2", "abc");
    const std::string other = dir.WriteFile("other", "abd");
    EXPECT_EQ(HashFileMD5(abc), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(HashFileMD5(dir.WriteFile("empty", "")), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(HashFileMD5(dir.Path() + "/missing"), "");

    std::istringstream stream("xxabc");
    stream.seekg(2);
    EXPECT_EQ(HashStreamMD5(stream), "900150983CD24FB0D6963F7D28E17F72");

    EXPECT_EQ(CompareFilesByHash(abc, abcUpper), 0);
    EXPECT_NE(CompareFilesByHash(abc, other), 0);
    EXPECT_EQ(CompareFilesByHash(dir.Path() + "/m1", dir.Path() + "/m2"), 0);
    EXPECT_NE(CompareFilesByHash(abc, dir.Path() + "/m1"), 0);
}

#if !defined(_WIN32)
// Bytes this process has read through read() and its kin so far; -1 where the kernel keeps
// no count.
int64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

TEST(Md5Test, FilesOfDifferentSizesDifferWithoutBeingRead) {
    TempFolder dir;
    const std::string small = dir.WriteFile("UpdatePelto.exe", "installer");
    const std::string huge = dir.Path() + "/huge.exe";
    constexpr int64_t HugeSize = int64_t{3} << 30;
    { std::ofstream{huge}; }
    ASSERT_EQ(::truncate(huge.c_str(), HugeSize), 0); // sparse: nothing is written
    const int64_t before = BytesReadSoFar();
    if (before < 0)
        GTEST_SKIP() << "the kernel keeps no count of bytes read (/proc/self/io)";
    EXPECT_NE(CompareFilesByHash(huge, small), 0);
    EXPECT_NE(CompareFilesByHash(small, huge), 0);
    EXPECT_LT(BytesReadSoFar() - before, HugeSize / 1024);
}

// A pipe named like the installer would block its reader for ever; the comparison runs in a
// child so that a regression fails instead of hanging the suite.
TEST(Md5Test, APipeIsNotReadAsAFile) {
    TempFolder dir;
    const std::string small = dir.WriteFile("installer", "installer");
    const std::string pipe = dir.Path() + "/UpdatePelto.exe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(60);
        const bool ok = HashFileMD5(pipe).empty() && CompareFilesByHash(pipe, small) != 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "blocked or compared equal";
}
#endif

TEST(CopyFilePlainTest, RefusesExistingDestinationAndMissingSource) {
    TempFolder dir;
    const std::string src = dir.WriteFile("src", "payload");
    const std::string dst = dir.WriteFile("dst", "keep me");
    EXPECT_FALSE(CopyFilePlain(src, dst));
    EXPECT_EQ(ReadFile(dst), "keep me");
    EXPECT_EQ(ReadFile(src), "payload");
    EXPECT_FALSE(CopyFilePlain(dir.Path() + "/missing", dir.Path() + "/new"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/new"));
    EXPECT_TRUE(CopyFilePlain(src, dir.Path() + "/copy"));
    EXPECT_EQ(ReadFile(dir.Path() + "/copy"), "payload");
}

TEST(ResolvePathNoCaseTest, FindsDeviceFilesWhateverTheirCase) {
    TempFolder dir;
    const std::string exe = dir.WriteFile("2577/mSoarix.exe", "x");
    dir.WriteFile("pelto.nav", "");
#if !defined(_WIN32)
    // Windows' file systems fold case themselves: the name as asked for is the file.
    EXPECT_EQ(ResolvePathNoCase(dir.Path(), "2577\\MSOARIX.EXE"), exe);
#endif
    EXPECT_TRUE(FileExistsNoCase(dir.Path(), "PELTO.NAV"));
    EXPECT_FALSE(FileExistsNoCase(dir.Path(), "2577"));
    EXPECT_EQ(ResolvePathNoCase(dir.Path() + "/", "Missing/File"), dir.Path() + "/Missing/File");
}

// A file that a reader holds open (a map being copied, a log being appended to): Linux
// replaces it in one step and the reader goes on with the old content; Windows refuses to
// replace a file while it is open (under Wine as with MoveFileEx on Windows), and then
// nothing changes until it is closed.
TEST(DurableFileTest, AFileHeldOpenIsReplacedOrLeftWhole) {
    const TempFolder folder;
    using TReplace = bool (*)(const std::string&, const std::string&);
    const struct {
        const char* Name;
        TReplace Replace;
    } cases[] = {
        {"ReplaceFileDurably", platform::ReplaceFileDurably},
        {"RenameFile", platform::RenameFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string final = folder.WriteFile("held.bin", "old content");
        const std::string temporary = folder.WriteFile("held.bin.new", "new content");
        {
            platform::TReadOnlyFile reader;
            ASSERT_EQ(reader.Open(final), platform::TOpenResult::Opened);
            platform::TFile appender;
            ASSERT_TRUE(appender.Open(final, platform::TFileAccess::Append));
#if defined(_WIN32)
            EXPECT_FALSE(c.Replace(temporary, final));
            EXPECT_EQ(ReadFile(final), "old content");
            EXPECT_EQ(ReadFile(temporary), "new content");
        }
        EXPECT_TRUE(c.Replace(temporary, final));
#else
            EXPECT_TRUE(c.Replace(temporary, final));
            char held[11] = {};
            ASSERT_TRUE(reader.ReadAt(0, held, sizeof held));
            EXPECT_EQ(std::string(held, sizeof held), "old content");
        }
#endif
        EXPECT_EQ(ReadFile(final), "new content");
        EXPECT_EQ(FileSizeOf(temporary), -1);
        EXPECT_TRUE(platform::FlushFileToMedium(final));
    }
}

TEST(Utf8PathTest, NamesBeyondAsciiReachTheFileSystemAsWritten) {
    // A card labelled by a user, an airspace of a region: UTF-8 text, whatever the locale.
    TempFolder dir;
    const std::string folder = dir.Path() + "/\xC3\x9C"
                                            "berflug \xE2\x80\x93 Nord";
    ASSERT_TRUE(ForceDirectories(folder + "/Luftr\xC3\xA4ume"));
    EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(folder + "/Luftr\xC3\xA4ume")));
    EXPECT_EQ(Utf8FromPath(PathFromUtf8(folder)), folder);
    dir.WriteFile("\xC3\x9C"
                  "berflug \xE2\x80\x93 Nord/\xC3\x84RA.CIT",
                  "x");
    const std::vector<std::string> listed = ListFiles(folder, "*.cit");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], folder + "/\xC3\x84RA.CIT");
    EXPECT_EQ(FileSizeOf(listed[0]), 1);
    EXPECT_TRUE(FileExistsNoCase(folder, "\xC3\x84ra.cit"));
#if !defined(_WIN32)
    // Only A to Z fold: "\xC3\xA4" (a with diaeresis) is another name than its capital (on
    // Linux; Windows' file systems fold it themselves).
    EXPECT_FALSE(FileExistsNoCase(folder, "\xC3\xA4RA.CIT"));
#endif
}

} // namespace
} // namespace pelto
