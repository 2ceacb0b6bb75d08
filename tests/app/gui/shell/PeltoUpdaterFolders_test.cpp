// The program's files in the user's freedesktop folders: what an older version kept all in
// the data folder is moved once, at start, to the config, state and cache folders; nothing
// is overwritten or lost.
#include "tests/support/UpdaterRun.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

void Write(const std::string& Path, const std::string& Content) {
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path) << Content;
}

TEST(PeltoUpdaterFoldersTest, TheOldLayoutMovesOnceAndNothingIsLost) {
    VendorServer server;
    server.UseAsVendor();
    UpdaterRun run;
    const std::string old = run.Path() + "/data/Halvane/Pelto Updater";
    const std::string config = run.Path() + "/config/Halvane/Pelto Updater";
    const std::string state = run.Path() + "/state/Halvane/Pelto Updater";
    const std::string cache = run.Path() + "/cache/Halvane/Pelto Updater";
    Write(old + "/Settings.xml", "<PUSETTINGS><AppLanguage>de</AppLanguage></PUSETTINGS>\n");
    Write(old + "/Servers.conf", "# the old servers\n");
    Write(old + "/Report.conf", "# the old relay\n");
    Write(old + "/Logs/main.log", "an old line\n");
    Write(old + "/Logs/Error.log", "an old report\n");
    Write(old + "/Version/Regular/UpdatePelto.exe", "installer");
    Write(old + "/Maps/alps.map", "map");
    Write(old + "/MSOARIX.EXE", "copy");
    // Already at its new place: stays there, and the old one is left where it was.
    Write(config + "/Report.conf", "# the new relay\n");

    auto app = run.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(run.WaitForLog("Main window: shown")) << run.Log() << run.Output();
    EXPECT_EQ(ReadFile(config + "/Servers.conf"), "# the old servers\n");
    EXPECT_EQ(ReadFile(config + "/Report.conf"), "# the new relay\n");
    EXPECT_EQ(ReadFile(old + "/Report.conf"), "# the old relay\n");
    EXPECT_EQ(run.LogCount("Folder layout: Not moved: " + old + "/Report.conf"), 1u) << run.Log();
    EXPECT_EQ(ReadFile(state + "/Logs/Error.log"), "an old report\n");
    EXPECT_EQ(ReadFile(state + "/Logs/main.log").rfind("an old line\n", 0), 0u);
    EXPECT_EQ(ReadFile(cache + "/Version/Regular/UpdatePelto.exe"), "installer");
    EXPECT_EQ(ReadFile(cache + "/Maps/alps.map"), "map");
    EXPECT_EQ(ReadFile(old + "/MSOARIX.EXE"), "copy");
    for (const char* gone : {"/Settings.xml", "/Servers.conf", "/Logs", "/Version", "/Maps"})
        EXPECT_FALSE(std::filesystem::exists(old + gone)) << gone;
    const size_t moved = run.LogCount("Folder layout: Moved");
    EXPECT_EQ(moved, 6u) << run.Log(); // the two logs one by one: their new folder was there

    // The settings were read from their new place and are written there.
    ::kill(app->Pid(), SIGTERM);
    ASSERT_TRUE(EndsWithZero(*app, 10s)) << run.Log();
    EXPECT_NE(ReadFile(run.SettingsFile()).find("<AppLanguage>de</AppLanguage>"), std::string::npos)
        << ReadFile(run.SettingsFile());
    EXPECT_FALSE(std::filesystem::exists(old + "/Settings.xml"));

    // A second start finds nothing more to move.
    auto second = run.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(run.WaitForLog("Main window: shown", 2)) << run.Log();
    EXPECT_EQ(run.LogCount("Folder layout: Moved"), moved);
    EXPECT_EQ(run.LogCount("Folder layout: Not moved"), 2u) << run.Log();
}

} // namespace
} // namespace pelto::test
