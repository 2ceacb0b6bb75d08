// Updates onto a card that is nearly full: a small tmpfs mounted over the drive folder.
#include "foundation/FileUtils.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/SmallTmpfsDrive.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/update/UpdateRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace pelto {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Content = std::map<std::string, std::string>;

constexpr int64_t Block = 4096; // what a small file takes on tmpfs
constexpr const char* Airspace = "Airfields and Airspace/Soarix Cloud/";

class FullCardTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        if (!FDrive.Mounted())
            GTEST_SKIP() << FDrive.SkipReason();
        EnableLog();
        FServer.UseAsVendor();
        FDev.SoftwareType = otRegular;
        FDev.SoftwareVersion = 6.0;
        FDev.DriveLetter = FDrive.Path();
    }
    bool Run(TUpdateType Kind, const Names& Files) {
        FUpt.UpdateType = Kind;
        FUpt.UpdateFiles = Files;
        test::UpdateRun run(FUi, FDev, FUpt);
        return run.RunToEnd();
    }
    std::string OnDrive(const std::string& Relative) const {
        return FDrive.Path() + "/" + Relative;
    }

    test::SmallTmpfsDrive FDrive;
    test::VendorServer FServer;
    test::TempFolder FLocal;
    test::DispatcherThread FUi;
    test::OwnedUpdateInfo FOwnedUpt;
    TPeltoUpdateInfo& FUpt = *FOwnedUpt.Info;
    TPeltoInfo FDev;
};

// The first file would take the last block; the region whose old file would have made room
// must keep it.
TEST_F(FullCardTest, AirspaceThatDoesNotFitLeavesEveryRegionItsFile) {
    FDrive.WriteFile(std::string(Airspace) + "Alps_2024-05-15.cub", "old alps");
    FDrive.LeaveFree(0);
    const Content before = FDrive.Contents();
    EXPECT_FALSE(Run(utAirspace, {"Finland_2024-04-20.cub", "Alps_2024-06-01.cub"}));
    EXPECT_EQ(FDrive.Contents(), before);
    EXPECT_NE(LogText().find("8192 bytes needed, 0 bytes free"), std::string::npos) << LogText();
}

// Counted as it happens: the new Alps file first needs a block of its own, then its older
// file goes and makes room for the next.
TEST_F(FullCardTest, AirspaceFitsWhenOlderFilesMakeRoomInTime) {
    FDrive.WriteFile(std::string(Airspace) + "Alps_2024-05-15.cub", "old alps");
    FDrive.LeaveFree(Block);
    EXPECT_TRUE(Run(utAirspace, {"Alps_2024-06-01.cub", "Finland_2024-04-20.cub"}));
    EXPECT_EQ(ListFiles(OnDrive(Airspace), "*.*").size(), 2u);
    EXPECT_TRUE(FileExists(OnDrive(std::string(Airspace) + "Alps_2024-06-01.cub")));
    EXPECT_TRUE(FileExists(OnDrive(std::string(Airspace) + "Finland_2024-04-20.cub")));

    // A new region first: it takes the block that the Germany file would need before its
    // older file goes. The card is left as it was.
    fs::remove(OnDrive(std::string(Airspace) + "Finland_2024-04-20.cub"));
    FDrive.WriteFile(std::string(Airspace) + "Germany_2024-01-01.cub", "old germany");
    fs::remove(OnDrive("filler.bin"));
    FDrive.LeaveFree(Block);
    const Content before = FDrive.Contents();
    EXPECT_FALSE(Run(utAirspace, {"Finland_2024-04-20.cub", "Germany_2024-06-01.cub"}));
    EXPECT_EQ(FDrive.Contents(), before);
}

// Every kind compares what it will write with the free space before it touches the card,
// counting what the new files replace.
TEST_F(FullCardTest, EveryKindChecksTheFreeSpaceFirst) {
    const std::string installer = FLocal.WriteFile("UpdatePelto.exe", std::string(3 * Block, 'i'));
    FDrive.WriteFile("UpdatePelto.exe", std::string(Block, 'o'));
    FDrive.WriteFile("Radar/20130515.fln", "old flarm");
    FDrive.WriteFile("Maps/Europe.cit", "old europe");
    const struct {
        const char* Name;
        TUpdateType Kind;
        Names Files;
        int64_t Free;
        const char* Figures;
    } cases[] = {
        // Written beside the old installer, which goes only when the new one is complete.
        {"software", utVersion, {installer}, 2 * Block, "12288 bytes needed, 8192 bytes free"},
        {"flarm", utFlarm, {"20240601.fln"}, 0, "4096 bytes needed, 0 bytes free"},
        {"maps", utMaps, {"Europe.cit"}, 8 * Block, "40960 bytes needed, 32768 bytes free"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(OnDrive("filler.bin"));
        FDrive.LeaveFree(c.Free);
        const Content before = FDrive.Contents();
        EXPECT_FALSE(Run(c.Kind, c.Files));
        EXPECT_EQ(FDrive.Contents(), before);
        EXPECT_NE(LogText().find(c.Figures), std::string::npos) << LogText();
    }
}

} // namespace
} // namespace pelto
