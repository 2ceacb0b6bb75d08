#include "device/DeviceContent.h"
#include "device/activesync/Rapi.h"
#include "foundation/FileUtils.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace pelto {
namespace {

namespace fs = std::filesystem;

const bool GEmulator = test::UseRapiEmulator();

using Names = std::vector<std::string>;

Names NameParts(const Names& Paths) {
    Names names;
    for (const std::string& path : Paths)
        names.emplace_back(FileNamePart(path));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DeviceContentNames, MissingFilesKeepCatalogueOrderAndIgnoreCaseAndFolders) {
    const Names latest = {"Alps_2013-06-01.cub", "Finland_2013-05-01.cub",
                          "Germany_2013-06-01.cub"};
    const Names present = {"/media/x/Airfields and Airspace/Soarix Cloud/ALPS_2013-06-01.CUB",
                           "\\ResidentFlash\\Airfields and Airspace\\Soarix Cloud\\Germany.cub"};
    EXPECT_EQ(GetMissingFiles(latest, present),
              (Names{"Finland_2013-05-01.cub", "Germany_2013-06-01.cub"}));
    EXPECT_EQ(GetMissingFiles(latest, {}), latest);
    EXPECT_TRUE(GetMissingFiles({}, present).empty());
}

TEST(DeviceContentNames, FlarmFilesCountOnlyWithTwelveCharactersAndANumber) {
    const struct {
        const char* Name;
        bool Counts;
        int64_t Number;
    } cases[] = {{"20130515.fln", true, 20130515},   {"00000000.fln", false, 0},
                 {"flarmnet.fln", false, 0},         {"2013051.fln", false, 0},
                 {"201305150.fln", false, 20130515}, {"", false, 0},
                 {"2013x515.fln", false, 0},         {"00000001.FLN", true, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsCountingFlarmFile(c.Name), c.Counts) << c.Name;
        EXPECT_EQ(FlarmFileNumber(c.Name), c.Number) << c.Name;
    }
}

TEST(DeviceContentNames, RegionKeyIsTheNameWithoutDateAndExtension) {
    EXPECT_EQ(AirspaceRegionKey("/x/y/Alps_2013-05-15.cub"), "Alps");
    EXPECT_EQ(AirspaceRegionKey("\\ResidentFlash\\A\\Alps_2013-05-15.cub"), "Alps");
    EXPECT_EQ(AirspaceRegionKey("_2013-05-15.cub"), "");
    EXPECT_EQ(AirspaceRegionKey("readme.txt"), "");
}

class DriveContentTest : public test::TempDataFolderTest {
  protected:
    std::string Drive() const { return FDrive.Path(); }
    std::string OnDrive(const std::string& Relative) const {
        return FDrive.Path() + "/" + Relative;
    }
    test::TempFolder FDrive;
};

TEST_F(DriveContentTest, ListingsMakeMissingFoldersAndListWhatIsThere) {
    EXPECT_TRUE(GetDeviceAirspaceFiles(Drive()).empty());
    EXPECT_TRUE(GetDeviceMapFiles(Drive()).empty());
    EXPECT_TRUE(DirectoryExists(OnDrive("Airfields and Airspace/Soarix Cloud")));
    EXPECT_TRUE(DirectoryExists(OnDrive("Maps")));
    EXPECT_EQ(GetDeviceAirspaceFolder(Drive()), OnDrive("Airfields and Airspace/Soarix Cloud"));

    FDrive.WriteFile("Airfields and Airspace/Soarix Cloud/Alps_2013-05-15.cub", "a");
    FDrive.WriteFile("Airfields and Airspace/Soarix Cloud/notes", "n");
    FDrive.WriteFile("Maps/Europe.cit", "e");
    FDrive.WriteFile("Maps/readme.txt", "r");
    EXPECT_EQ(NameParts(GetDeviceAirspaceFiles(Drive())), (Names{"Alps_2013-05-15.cub", "notes"}));
    EXPECT_EQ(NameParts(GetDeviceMapFiles(Drive())), (Names{"Europe.cit"}));
}

TEST_F(DriveContentTest, FoldersAreFoundWithoutRegardToCase) {
    FDrive.WriteFile("maps/AFRICA.CIT", "a");
    FDrive.WriteFile("AIRFIELDS AND AIRSPACE/soarix cloud/Alps_2013-05-15.cub", "a");
    FDrive.WriteFile("radar/20130515.fln", "f");
    EXPECT_EQ(NameParts(GetDeviceMapFiles(Drive())), (Names{"AFRICA.CIT"}));
    EXPECT_EQ(NameParts(GetDeviceAirspaceFiles(Drive())), (Names{"Alps_2013-05-15.cub"}));
    EXPECT_EQ(GetDeviceLatestFlarmFile(Drive()), "20130515.fln");
    EXPECT_FALSE(DirectoryExists(OnDrive("Maps")));
    EXPECT_FALSE(DirectoryExists(OnDrive("Radar")));
}

TEST_F(DriveContentTest, NewestFlarmFileIsTheLastCountingName) {
    const struct {
        Names Files;
        const char* Newest;
    } cases[] = {
        {{"20130515.fln", "flarmnet.fln", "00000000.fln"}, "20130515.fln"},
        {{"flarmnet.fln"}, ""},
        {{}, ""},
        {{"20120101.fln", "20130601.FLN", "20121231.fln"}, "20130601.FLN"},
    };
    for (const auto& c : cases) {
        const test::TempFolder drive;
        for (const std::string& name : c.Files)
            drive.WriteFile("Radar/" + name, "x");
        EXPECT_EQ(GetDeviceLatestFlarmFile(drive.Path()), c.Newest);
        EXPECT_TRUE(DirectoryExists(drive.Path() + "/Radar"));
    }
}

TEST_F(DriveContentTest, APulledDriveLeavesNothingOnTheDesktopDisk) {
    const std::string gone = OnDrive("pulled");
    EXPECT_TRUE(GetDeviceAirspaceFiles(gone).empty());
    EXPECT_TRUE(GetDeviceMapFiles(gone).empty());
    EXPECT_EQ(GetDeviceLatestFlarmFile(gone), "");
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(GetDeviceTotalSpace(gone), -1);
}

TEST_F(DriveContentTest, TotalSpaceIsTheVolumeSize) {
    EXPECT_GT(GetDeviceTotalSpace(Drive()), 0);
    EXPECT_EQ(GetDeviceTotalSpace(Drive()), static_cast<int64_t>(fs::space(Drive()).capacity));
    EXPECT_EQ(GetDeviceTotalSpace("0"), 0);
}

// The new files are in place when it runs: one of the same name is kept.
TEST_F(DriveContentTest, OlderAirspacesOfTheNewRegionsAreDeleted) {
    const std::string folder = "Airfields and Airspace/Soarix Cloud/";
    FDrive.WriteFile(folder + "ALPS_2013-05-15.CUB", "old");
    FDrive.WriteFile(folder + "Alps_2013-06-01.cub", "same");
    FDrive.WriteFile(folder + "Finland_2013-05-01.cub", "other");
    FDrive.WriteFile(folder + "short.cub", "short");
    FDrive.WriteFile(folder + "mine.txt", "user");
    fs::create_directories(OnDrive(folder + "Germany_2013-01-01.cub"));

    DeleteOlderAirspaces({"Alps_2013-06-01.cub", "Germany_2013-06-01.cub", "_2013-06-01.cub"},
                         GetDeviceAirspaceFiles(Drive()));
    EXPECT_EQ(NameParts(GetDeviceAirspaceFiles(Drive())),
              (Names{"Alps_2013-06-01.cub", "Finland_2013-05-01.cub", "Germany_2013-01-01.cub",
                     "mine.txt", "short.cub"}));
}

class ActiveSyncContentTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        ASSERT_TRUE(GEmulator);
        LoadRapi();
        ASSERT_TRUE(RapiLoaded());
    }
    void TearDown() override {
        test::ExpectEmulatorIdle();
        TempDataFolderTest::TearDown();
    }
    std::string OnDevice(const std::string& Relative) const {
        return FDevice.Flash() + "/" + Relative;
    }
    test::EmulatedDevice FDevice;
};

TEST_F(ActiveSyncContentTest, ListingsOpenTheirOwnSessionAndGiveDevicePaths) {
    EXPECT_EQ(GetDeviceAirspaceFolder("0"),
              "\\ResidentFlash\\Airfields and Airspace\\Soarix Cloud");
    EXPECT_TRUE(GetDeviceMapFiles("0").empty());
    EXPECT_TRUE(fs::is_directory(OnDevice("Maps")));
    FDevice.WriteFile("Maps/Europe.cit", "e");
    FDevice.WriteFile("Airfields and Airspace/Soarix Cloud/Alps_2013-05-15.cub", "a");
    EXPECT_EQ(GetDeviceMapFiles("0"), (Names{"\\ResidentFlash\\Maps\\Europe.cit"}));
    EXPECT_EQ(
        GetDeviceAirspaceFiles("0"),
        (Names{"\\ResidentFlash\\Airfields and Airspace\\Soarix Cloud\\Alps_2013-05-15.cub"}));
}

TEST_F(ActiveSyncContentTest, NewestFlarmFileIsReadInASessionOfItsOwn) {
    FDevice.WriteFile("Radar/20130515.fln", "x");
    FDevice.WriteFile("Radar/20130601.fln", "x");
    FDevice.WriteFile("Radar/flarmnet.fln", "x");
    EXPECT_EQ(GetDeviceLatestFlarmFile("0"), "20130601.fln");
}

TEST_F(ActiveSyncContentTest, MissingFlarmFolderIsMade) {
    EXPECT_EQ(GetDeviceLatestFlarmFile("0"), "");
    EXPECT_TRUE(fs::is_directory(OnDevice("Radar")));
}

TEST_F(ActiveSyncContentTest, ARefusedSessionGivesEmptyListings) {
    FDevice.WriteFile("Maps/Europe.cit", "e");
    FDevice.WriteFile("Radar/20130601.fln", "x");
    FDevice.Refuse("1");
    EXPECT_TRUE(GetDeviceMapFiles("0").empty());
    EXPECT_TRUE(GetDeviceAirspaceFiles("0").empty());
    EXPECT_EQ(GetDeviceLatestFlarmFile("0"), "");
}

TEST_F(ActiveSyncContentTest, OlderAirspacesAreDeletedInTheCallersSession) {
    FDevice.WriteFile("Airfields and Airspace/Soarix Cloud/Alps_2013-05-15.cub", "old");
    FDevice.WriteFile("Airfields and Airspace/Soarix Cloud/Finland_2013-05-01.cub", "keep");
    ASSERT_TRUE(RapiConnect(1000));
    DeleteOlderAirspaces({"Alps_2013-06-01.cub"}, GetDeviceAirspaceFiles("0"));
    RapiDisconnect();
    EXPECT_FALSE(fs::exists(OnDevice("Airfields and Airspace/Soarix Cloud/Alps_2013-05-15.cub")));
    EXPECT_TRUE(fs::exists(OnDevice("Airfields and Airspace/Soarix Cloud/Finland_2013-05-01.cub")));
}

} // namespace
} // namespace pelto
