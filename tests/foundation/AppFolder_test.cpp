/*
 * Checks which folders the program uses for its data, settings, state, cache and logs. On Windows,
 * one test moves the user's known folders below a non-ASCII user name, writes a file through the
 * returned path and looks it up again with the wide API. Elsewhere, the tests set the XDG
 * variables and HOME and compare the returned paths as text, without creating the folders. The
 * environment belongs to the whole process, so EnvGuard puts XDG_DATA_HOME and HOME back after
 * each case.
 */
#include "foundation/AppFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include "foundation/FileUtils.h"
#include "foundation/SmallFile.h"
#include "foundation/platform/File.h"
#include "tests/support/TempDataFolder.h"

#include <windows.h>
#endif

namespace pelto {
namespace {

#if defined(_WIN32)
// The user's known folders, moved into the test's own folder with a user name that no
// narrow code page holds (tried under Wine only).
TEST(AppFolderTest, FoldersOfAUserWithANonAsciiNameRoundTrip) {
    const test::TempFolder temp;
    const std::string user = temp.Path() + "/J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_TRUE(ForceDirectories(user));
    const test::ScopedAppHomes homes(user);
    const std::string below = user + "/Halvane/Pelto Updater";
    // On Windows settings and cache share one folder, and the logs go into a subfolder of it.
    EXPECT_EQ(GetConfigFolder(), below);
    EXPECT_EQ(GetCacheFolder(), below);
    EXPECT_EQ(GetLogFolder(), below + "/Logs");

    ASSERT_TRUE(ForceDirectories(GetConfigFolder()));
    platform::TFile file;
    ASSERT_TRUE(file.Open(GetConfigFolder() + "/Settings.xml", platform::TFileAccess::CreateNew));
    // 13 is the length of the text without its terminating zero.
    ASSERT_EQ(file.Write("<PUSETTINGS/>", 13), 13u);
    ASSERT_TRUE(file.Close());
    // The name on the disk is the user's, not its bytes read in the ANSI code page.
    const std::wstring onDisk =
        std::wstring(L"J\u00fcrgen \u65e5\u672c") + L"\\Halvane\\Pelto Updater\\Settings.xml";
    wchar_t temporary[MAX_PATH];
    ASSERT_TRUE(GetTempPathW(MAX_PATH, temporary));
    // Rebuilds the path without the program's own UTF-8 conversion, so that a mistake there cannot
    // cancel itself out. Widening char by char is right only while the temporary folder's name is
    // ASCII. GetTempPathW ends its result with a backslash, so none is added after it.
    const std::string folderName = temp.Path().substr(temp.Path().find_last_of('/') + 1);
    const std::wstring expected = std::wstring(temporary) +
                                  std::wstring(folderName.begin(), folderName.end()) + L"\\" +
                                  onDisk;
    EXPECT_NE(GetFileAttributesW(expected.c_str()), INVALID_FILE_ATTRIBUTES);
    std::string content;
    EXPECT_EQ(ReadSmallFile(GetConfigFolder() + "/Settings.xml", 1024, content), sfRead);
    EXPECT_EQ(content, "<PUSETTINGS/>");
}
#else

// Sets or clears the two variables for one case and restores them afterwards.
class EnvGuard {
  public:
    // A null argument means that the variable is unset for the case. Both old values are saved
    // before either is changed.
    EnvGuard(const char* xdg, const char* home) {
        Save("XDG_DATA_HOME", FXdg, FHadXdg);
        Save("HOME", FHome, FHadHome);
        Set("XDG_DATA_HOME", xdg);
        Set("HOME", home);
    }
    ~EnvGuard() {
        Set("XDG_DATA_HOME", FHadXdg ? FXdg.c_str() : nullptr);
        Set("HOME", FHadHome ? FHome.c_str() : nullptr);
    }

  private:
    static void Save(const char* name, std::string& value, bool& had) {
        const char* v = std::getenv(name);
        // Tells an unset variable from an empty one, which value alone cannot do.
        had = v != nullptr;
        value = v ? v : "";
    }
    static void Set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    std::string FXdg, FHome;
    bool FHadXdg = false, FHadHome = false;
};

// A trailing slash is not doubled, so "/tmp/data/" gives the same result as "/tmp/data". A
// relative XDG_DATA_HOME is passed over in favour of HOME, and with neither variable set the path
// starts at the root.
TEST(AppFolderTest, FollowsXdgThenHomeThenRoot) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/tmp/data", "/home/anna", "/tmp/data/Halvane/Pelto Updater"},
        {"/tmp/data/", nullptr, "/tmp/data/Halvane/Pelto Updater"},
        {nullptr, "/home/anna", "/home/anna/.local/share/Halvane/Pelto Updater"},
        {"relative/path", "/home/anna", "/home/anna/.local/share/Halvane/Pelto Updater"},
        {nullptr, nullptr, "/Halvane/Pelto Updater"},
    };
    for (const Case& c : cases) {
        // Lives for one iteration, so each case starts from the original environment.
        EnvGuard env(c.xdg, c.home);
        EXPECT_EQ(GetAppDataFolder(), c.expected) << (c.xdg ? c.xdg : "-");
    }
}

TEST(AppFolderTest, CommonFolderEndsWithSeparatorOrIsEmpty) {
    {
        EnvGuard env("/tmp/data", nullptr);
        EXPECT_EQ(GetCommonAppDataFolder(), "/tmp/data/");
    }
    // The first guard's block has ended, so this one saves the original values again.
    EnvGuard env(nullptr, nullptr);
    EXPECT_EQ(GetCommonAppDataFolder(), "");
}

// Each of the program's folders follows its own variable, then $HOME.
TEST(AppFolderTest, ConfigStateAndCacheFollowTheirOwnVariables) {
    struct Case {
        const char* variable;
        // A pointer to the folder function lets one loop body check all three.
        std::string (*folder)();
        const char* belowHome;
    } cases[] = {
        {"XDG_CONFIG_HOME", GetConfigFolder, "/.config"},
        {"XDG_STATE_HOME", GetStateFolder, "/.local/state"},
        {"XDG_CACHE_HOME", GetCacheFolder, "/.cache"},
    };
    for (const Case& c : cases) {
        const char* saved = std::getenv(c.variable);
        // Copied because the setenv calls below may invalidate the pointer; after them, saved only
        // tells whether the variable was set.
        const std::string savedValue = saved ? saved : "";
        // XDG_DATA_HOME is a decoy here: a function that read it would return a path below
        // /tmp/data.
        EnvGuard env("/tmp/data", "/home/anna");
        ::setenv(c.variable, "/tmp/own", 1);
        EXPECT_EQ(c.folder(), "/tmp/own/Halvane/Pelto Updater") << c.variable;
        ::setenv(c.variable, "relative", 1);
        // A relative value is ignored, so the cache, for example, lands in
        // /home/anna/.cache/Halvane/Pelto Updater.
        EXPECT_EQ(c.folder(), std::string("/home/anna") + c.belowHome + "/Halvane/Pelto Updater")
            << c.variable;
        // EnvGuard does not cover this variable, so it is restored by hand.
        if (saved)
            ::setenv(c.variable, savedValue.c_str(), 1);
        else
            ::unsetenv(c.variable);
    }
    ::setenv("XDG_STATE_HOME", "/tmp/state", 1);
    // Logs belong to the state folder here, one level below it.
    EXPECT_EQ(GetLogFolder(), "/tmp/state/Halvane/Pelto Updater/Logs");
    ::unsetenv("XDG_STATE_HOME");
}

#endif

} // namespace
} // namespace pelto
