#include "foundation/platform/SystemLibrary.h"

#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "foundation/Utf8Path.h"

#include <windows.h>

#include <filesystem>
#endif

namespace pelto {
namespace {

class SystemLibraryTest : public test::TempDataFolderTest {};

TEST_F(SystemLibraryTest, AMissingLibraryIsNullWithItsReasonInTheLog) {
    EnableLog();
    EXPECT_EQ(platform::OpenSystemLibrary("pelto-no-such-library"), nullptr);
    const std::string log = LogText();
    const std::string line = "pelto-no-such-library could not be loaded: ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    // The system's reason follows, on the same line.
    EXPECT_NE(log[at + line.size()], '\r') << log;
}

#if defined(_WIN32)
// A library of the name asked for that lies in the current folder (a download folder, a
// card's root) is never loaded; one beside the program is. Tried under Wine only.
TEST_F(SystemLibraryTest, OnlyTheProgramsFolderAndSystem32AreSearched) {
    wchar_t program[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    const std::filesystem::path beside = std::filesystem::path(program).parent_path();
    // The build puts libcurl.dll beside every program of the Windows tree.
    ASSERT_NE(platform::OpenSystemLibrary("libcurl.dll"), nullptr);

    std::filesystem::copy_file(beside / L"libcurl.dll",
                               PathFromUtf8(FTemp.Path()) / L"pelto-planted.dll");
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(PathFromUtf8(FTemp.Path()).c_str()));
    EXPECT_EQ(platform::OpenSystemLibrary("pelto-planted.dll"), nullptr);
    // The search of a plain LoadLibrary would have taken it.
    const HMODULE planted = LoadLibraryW(L"pelto-planted.dll");
    EXPECT_NE(planted, nullptr);
    if (planted)
        FreeLibrary(planted);
    SetCurrentDirectoryW(current);
}
#endif

} // namespace
} // namespace pelto
