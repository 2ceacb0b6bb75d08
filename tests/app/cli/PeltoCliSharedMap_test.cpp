// Two runs of the command-line front end sharing the maps download folder, as every device
// and program of a user does: one copies a map onto a slow card while the other fetches a
// new edition of the same map for another device.
#include "device/DeviceContent.h"
#include "device/drive/DeviceFileWriter.h"
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/SlowDrive.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"
#include "update/catalogues/MapCatalogue.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

namespace pelto::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A map of several copy blocks, different in every byte from another edition.
std::string MapEdition(unsigned Seed) {
    std::mt19937 random(Seed);
    std::string map(4 << 20, '\0');
    for (char& c : map)
        c = static_cast<char>(random());
    return map;
}

// A device with software 6 and every standard map but Europe.cit.
void InstallWithoutEurope(const PeltoDriveFolder& Drive, const std::string& Content) {
    Drive.Install(otRegular);
    Drive.SetMajorVersion('6');
    for (const std::string& name : GetLatestMaps())
        if (name != "Europe.cit")
            Drive.WriteFile("Maps/" + name, ReadFile(Content + "/cit/Pelto6/" + name));
}

TEST(PeltoCliSharedMapTest, ANewEditionFetchedDuringACopyLeavesTheCardWithOneWholeMap) {
    if (!PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    SlowDrive slow(150ms);
    if (!slow.Mounted())
        PELTO_SKIP_OR_FAIL(slow.ToolMissing()) << slow.SkipReason();
    TempFolder run;
    const std::string content = run.Path() + "/content";
    fs::copy(VendorServer::DemoContentFolder(), content, fs::copy_options::recursive);
    const std::string europe = content + "/cit/Pelto6/Europe.cit";
    const std::string first = MapEdition(1);
    const std::string second = MapEdition(2);
    run.WriteFile("content/cit/Pelto6/Europe.cit", first);
    const VendorServer server(content);
    PeltoDriveFolder fast;
    InstallWithoutEurope(slow, content);
    InstallWithoutEurope(fast, content);
    // Maps are offered only on a card of 4 GiB or more.
    if (GetDeviceTotalSpace(slow.Path()) < 4294967296 ||
        GetDeviceTotalSpace(fast.Path()) < 4294967296)
        GTEST_SKIP() << "the temporary folder's volume is smaller than 4 GiB";
    fs::create_directories(run.Path() + "/slow");

    CliProcess copying({"--once", "--update=maps"},
                       PeltoCliEnvironment(run.Path(), server.Url(), slow.Path()),
                       run.Path() + "/slow");
    const std::string onSlowCard = slow.Path() + "/Maps/Europe.cit";
    ASSERT_TRUE(WaitUntil([&] { return FileSizeOf(onSlowCard + PartialFileSuffix) > 0; }, 60s, 5ms))
        << copying.Output() << copying.Errors();

    // The new edition goes online and the other run fetches it into the shared folder.
    run.WriteFile("content/cit/Pelto6/Europe.cit.new", second);
    fs::rename(europe + ".new", europe);
    const CliResult fetching =
        RunPeltoCli("--once --update=maps", run.Path(), server.Url(), fast.Path());
    EXPECT_EQ(fetching.Status, 4) << fetching.Output;
    EXPECT_TRUE(ReadFile(fast.Path() + "/Maps/Europe.cit") == second);

    const std::optional<int> status = copying.Wait(2min);
    ASSERT_TRUE(status && WIFEXITED(*status)) << copying.Output();
    const std::string copied = ReadFile(onSlowCard);
    const bool whole = copied == first || copied == second;
    EXPECT_TRUE(whole) << copied.size() << " bytes of a " << first.size() << "-byte map";
    // The copy read one whole edition, so it ended well and says so.
    EXPECT_EQ(WEXITSTATUS(*status), 4) << copying.Output();
}

} // namespace
} // namespace pelto::test
