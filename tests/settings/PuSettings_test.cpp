#include "settings/PuSettings.h"

#include "foundation/platform/ReadOnlyFile.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace pelto {
namespace {

using test::ReadFile;

const char* const DefaultsFile = "<PUSETTINGS>\n"
                                 "  <AppLanguage />\n"
                                 "  <LastVersion>1.6</LastVersion>\n"
                                 "  <AutoUpdateApp>True</AutoUpdateApp>\n"
                                 "</PUSETTINGS>\n";

class PuSettingsTest : public test::TempDataFolderTest {
  protected:
    std::string SettingsFile() const { return AppFolder() + "/Settings.xml"; }
    void WriteSettings(const std::string& Content) const {
        std::filesystem::create_directories(AppFolder());
        FTemp.WriteFile("Halvane/Pelto Updater/Settings.xml", Content);
    }
    // Everything in the data folder but the settings file: leftovers of a save.
    std::vector<std::string> OtherFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(AppFolder()))
            if (entry.path().filename() != "Settings.xml")
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(PuSettingsTest, FreshStartWritesTheDefaults) {
    TPuSettings settings;
    settings.Load();
    EXPECT_EQ(settings.GetString(SettingAppLanguage), "");
    EXPECT_EQ(settings.GetString(SettingLastVersion), "1.6");
    EXPECT_TRUE(settings.GetBoolean(SettingAutoUpdateApp));

    ASSERT_TRUE(settings.Save()); // the data folder does not exist yet
    EXPECT_EQ(ReadFile(SettingsFile()), DefaultsFile);
    EXPECT_TRUE(OtherFiles().empty());
}

TEST_F(PuSettingsTest, TemporaryDefaultsHoldExactlyTheDefaults) {
    TPuSettings defaults;
    defaults.InitEmpty();
    defaults.CheckDefaults();
    EXPECT_TRUE(defaults.KeyExists(SettingAppLanguage));
    EXPECT_EQ(defaults.GetString(SettingLastVersion), "1.6");
    EXPECT_TRUE(defaults.GetBoolean(SettingAutoUpdateApp));
}

TEST_F(PuSettingsTest, KeepsValuesAndRestoresMissingKeys) {
    WriteSettings("<PUSETTINGS>\n  <AppLanguage>sl_SI</AppLanguage>\n"
                  "  <LastVersion>0.9</LastVersion>\n  <Extra a=\"1\">kept</Extra>\n"
                  "</PUSETTINGS>\n");
    TPuSettings settings;
    settings.Load();
    EXPECT_EQ(settings.GetString(SettingAppLanguage), "sl_SI");
    EXPECT_TRUE(settings.GetBoolean(SettingAutoUpdateApp)); // removed by hand: back as True
    ASSERT_TRUE(settings.Save());

    EXPECT_EQ(ReadFile(SettingsFile()),
              "<PUSETTINGS>\n  <AppLanguage>sl_SI</AppLanguage>\n"
              "  <LastVersion>1.6</LastVersion>\n  <Extra a=\"1\">kept</Extra>\n"
              "  <AutoUpdateApp>True</AutoUpdateApp>\n</PUSETTINGS>\n");
}

TEST_F(PuSettingsTest, SaveStampsTheVersionEveryTime) {
    TPuSettings settings;
    settings.Load();
    settings.SetString(SettingLastVersion, "0.1", true);
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(settings.GetString(SettingLastVersion), "1.6");
    TPuSettings reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.GetString(SettingLastVersion), "1.6");
}

// A reader that holds the file (a backup tool, an editor, a second copy loading it): Linux
// replaces it all the same and the reader keeps what it opened; Windows refuses to replace
// an open file, and the save then fails with the file as it was and nothing left beside
// it, until the reader lets go.
TEST_F(PuSettingsTest, AFileHeldOpenIsReplacedOrLeftWhole) {
    TPuSettings settings;
    settings.Load();
    ASSERT_TRUE(settings.Save());
    settings.SetString(SettingAppLanguage, "sl_SI", true);
    {
        platform::TReadOnlyFile reader;
        ASSERT_EQ(reader.Open(SettingsFile()), platform::TOpenResult::Opened);
#if defined(_WIN32)
        EXPECT_FALSE(settings.Save());
        EXPECT_EQ(ReadFile(SettingsFile()), DefaultsFile);
        EXPECT_TRUE(OtherFiles().empty());
    }
    ASSERT_TRUE(settings.Save());
#else
        ASSERT_TRUE(settings.Save());
        std::string held(std::string_view(DefaultsFile).size(), '\0');
        ASSERT_TRUE(reader.ReadAt(0, held.data(), held.size()));
        EXPECT_EQ(held, DefaultsFile);
    }
#endif
    TPuSettings reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.GetString(SettingAppLanguage), "sl_SI");
    EXPECT_TRUE(OtherFiles().empty());
}

TEST_F(PuSettingsTest, FileThatIsNotOursLoadsAsDefaultsOrContent) {
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<PUSETTINGS><AppLanguage>de</AppLanguage></PUSETTINGS>"))
        utf16 += c, utf16 += '\0';
    const struct {
        const char* Name;
        std::string File;
        const char* Language;
    } cases[] = {
        {"empty", "", ""},
        {"malformed", "<PUSETTINGS><AppLanguage>de</PUSETTINGS>", ""},
        {"another program's", "<SETTINGS><AppLanguage>de</AppLanguage></SETTINGS>", ""},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), ""},
        {"huge",
         "<PUSETTINGS><AppLanguage>de</AppLanguage>" + std::string(9 << 20, ' ') + "</PUSETTINGS>",
         ""},
        {"UTF-16", utf16, "de"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteSettings(c.File);
        TPuSettings settings;
        ASSERT_NO_THROW(settings.Load());
        EXPECT_EQ(settings.GetString(SettingAppLanguage), c.Language);
        EXPECT_TRUE(settings.GetBoolean(SettingAutoUpdateApp));
        ASSERT_TRUE(settings.Save());
        TPuSettings reloaded; // what was saved is ours again
        reloaded.Load();
        EXPECT_EQ(reloaded.GetString(SettingAppLanguage), c.Language);
    }
}

#if !defined(_WIN32)
// A full disk, played by a file size limit: the save fails and the old file stays whole.
TEST_F(PuSettingsTest, FailedSaveKeepsThePreviousFile) {
    const std::string previous = "<PUSETTINGS><AppLanguage>de</AppLanguage></PUSETTINGS>";
    WriteSettings(previous);
    TPuSettings settings;
    settings.Load();
    settings.SetString(SettingAppLanguage, std::string(4096, 'x'), true);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = settings.Save();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(ReadFile(SettingsFile()), previous);
    EXPECT_TRUE(OtherFiles().empty());
}

// The saved file's mode is its own old mode, never that of what a link in its place points
// to (0666 of /dev/null, a program's set-uid bit); the link is replaced, its target kept.
TEST_F(PuSettingsTest, SavedFileKeepsItsOwnModeAndNeverALinksTargets) {
    struct Case {
        const char* Name;
        bool Link;         // Settings.xml is a link to a file of TargetMode
        mode_t TargetMode; // the old file's mode, or the link target's
        mode_t Expected;
    };
    const Case cases[] = {
        {"no file yet", false, 0, 0600},
        {"own file 0640", false, 0640, 0640},
        {"own file set-uid", false, 04755, 0755},
        {"link to a file open to all", true, 0666, 0600},
        {"link to a set-uid program", true, 04755, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(AppFolder());
        std::filesystem::create_directories(AppFolder());
        const std::string target = FTemp.Path() + "/target";
        std::filesystem::remove(target);
        if (c.Link) {
            FTemp.WriteFile("target", DefaultsFile);
            ::chmod(target.c_str(), c.TargetMode);
            std::filesystem::create_symlink(target, SettingsFile());
        } else if (c.TargetMode != 0) {
            WriteSettings(DefaultsFile);
            ::chmod(SettingsFile().c_str(), c.TargetMode);
        }
        TPuSettings settings;
        settings.Load();
        settings.SetString(SettingAppLanguage, "fi", true);
        ASSERT_TRUE(settings.Save());

        struct stat saved {};
        ASSERT_EQ(::lstat(SettingsFile().c_str(), &saved), 0);
        EXPECT_TRUE(S_ISREG(saved.st_mode));
        EXPECT_EQ(saved.st_mode & 07777, c.Expected);
        EXPECT_NE(ReadFile(SettingsFile()).find("<AppLanguage>fi</AppLanguage>"),
                  std::string::npos);
        if (c.Link) {
            struct stat kept {};
            ASSERT_EQ(::stat(target.c_str(), &kept), 0);
            EXPECT_EQ(kept.st_mode & 07777, c.TargetMode);
            EXPECT_EQ(ReadFile(target), DefaultsFile);
        }
    }
}

#endif

TEST_F(PuSettingsTest, FolderThatCannotTakeTheFileIsRaised) {
    // The data folder's parent is a file: nothing can be created below it.
    FTemp.WriteFile("Halvane", "not a folder");
    TPuSettings settings;
    settings.Load();
    EXPECT_THROW(settings.Save(), std::system_error);
}

} // namespace
} // namespace pelto
