// Device folders named by a relative name, as a user may write them in PELTO_DRIVES and
// --device: each is the folder of that name in the current folder, never a drive letter
// ("E" would give the paths "E:\...") nor the device on ActiveSync ("0").
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>

namespace pelto::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::set<std::string> Names(const std::string& Folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(PeltoCliPlacesTest, RelativeNamesAreFoldersOfTheCurrentFolder) {
    if (!PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    VendorServer server;
    // --device 0 is the device on ActiveSync, so the folder is named as ./0 there.
    const struct {
        std::string Name;
        std::string Device;
    } cases[] = {{"E", "E"}, {"0", "./0"}};
    for (const auto& [name, deviceArgument] : cases) {
        SCOPED_TRACE(name);
        const TempFolder home;
        const TempFolder current;
        PeltoDriveFolder device;
        device.Install(otRegular);
        const std::string place = current.Path() + "/" + name;
        fs::copy(device.Path(), place, fs::copy_options::recursive);

        CliProcess cli({"--once", "--update", "--device", deviceArgument},
                       PeltoCliEnvironment(home.Path(), server.Url(), name), home.Path(),
                       "/dev/null", current.Path());
        const std::optional<int> status = cli.Wait(2min);
        ASSERT_TRUE(status && WIFEXITED(*status)) << cli.Output();
        EXPECT_EQ(WEXITSTATUS(*status), 0) << cli.Output();
        EXPECT_NE(cli.Output().find("Found: Pelto at " + place + ", version 1.0"),
                  std::string::npos)
            << cli.Output();

        // Everything was written into the device's folder, nothing beside it.
        EXPECT_EQ(Names(current.Path()), std::set<std::string>{name});
        EXPECT_TRUE(FileExists(place + "/UpdatePelto.exe")) << cli.Output();
        EXPECT_FALSE(ListFiles(place + "/Airfields and Airspace/Soarix Cloud", "*.cub").empty());
        // Its downloads are its own, not those of the device on ActiveSync.
        EXPECT_FALSE(fs::exists(home.Path() + "/data/Halvane/Pelto Updater/0"));
    }
}

} // namespace
} // namespace pelto::test
