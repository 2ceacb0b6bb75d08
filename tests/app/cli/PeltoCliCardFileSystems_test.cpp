// A whole update onto the file systems of real cards as Linux mounts them: exFAT through
// exfat-fuse on a loop device, FAT32 through the kernel or fusefat. Names on the card are in
// lower case, as another program may have written them; they are matched without case and
// the files of the same name are replaced, not doubled.
#include "foundation/FileUtils.h"
#include "tests/support/ImageDrive.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pelto {
namespace {

namespace fs = std::filesystem;

// Every entry below Root by relative path, as the card lists it.
std::vector<std::string> Names(const std::string& Root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(Root))
        names.push_back(fs::relative(entry.path(), Root).string());
    std::sort(names.begin(), names.end());
    return names;
}

class PeltoCliCardFileSystemsTest : public ::testing::TestWithParam<test::ImageFileSystem> {};

TEST_P(PeltoCliCardFileSystemsTest, WholeUpdateOntoTheCardWithLowerCaseNames) {
    if (!test::PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    test::ImageDrive drive(GetParam());
    if (!drive.Mounted())
        PELTO_SKIP_OR_FAIL(drive.ToolMissing()) << drive.SkipReason();
    drive.Install(otRegular, /*LowerCase=*/true);
    drive.WriteFile("updatepelto.exe", "an older installer");
    drive.WriteFile("radar/20130515.fln", "old flarm");
    drive.WriteFile("airfields and airspace/soarix cloud/alps_2024-05-15.cub", "old alps");

    const test::TempFolder home;
    const test::VendorServer server;
    const test::CliResult run =
        test::RunPeltoCli("--once --update", home.Path(), server.Url(), drive.Path());
    EXPECT_EQ(run.Status, 0) << drive.MountedType() << "\n" << run.Output << run.Errors;
    EXPECT_NE(run.Output.find("software: installed, restart the device, airspace: up to date, "
                              "flarm: up to date, maps: up to date"),
              std::string::npos)
        << run.Output;

    const std::string demo = test::VendorServer::DemoContentFolder();
    EXPECT_EQ(test::ReadFile(drive.Path() + "/updatepelto.exe"),
              test::ReadFile(demo + "/pelto/UpdatePelto.exe"));
    EXPECT_EQ(test::ReadFile(drive.Path() + "/radar/20240601.fln"),
              test::ReadFile(demo + "/files/20240601.fln"));
    EXPECT_EQ(test::ReadFile(drive.Path() + "/airfields and airspace/soarix cloud/"
                                            "Alps_2024-06-01.cub"),
              test::ReadFile(demo + "/airspace/Alps_2024-06-01.cub"));
    // Replaced in the folders that were there, in their case; nothing half-written left.
    const std::vector<std::string> names = Names(drive.Path());
    for (const std::string& name : names) {
        EXPECT_FALSE(name.ends_with(".pelto-part")) << name;
        EXPECT_FALSE(name.starts_with("Radar") || name.starts_with("Airfields")) << name;
    }
    EXPECT_FALSE(FileExists(drive.Path() + "/radar/20130515.fln"));
    EXPECT_FALSE(
        FileExists(drive.Path() + "/airfields and airspace/soarix cloud/alps_2024-05-15.cub"));

    // The card read again: only the software waits, for the device to install it.
    const test::CliResult again =
        test::RunPeltoCli("--once --no-download", home.Path(), server.Url(), drive.Path());
    EXPECT_NE(again.Output.find("airspace: up to date, flarm: up to date, maps: up to date"),
              std::string::npos)
        << again.Output;
}

INSTANTIATE_TEST_SUITE_P(Cards, PeltoCliCardFileSystemsTest,
                         ::testing::Values(test::ImageFileSystem::Exfat,
                                           test::ImageFileSystem::Fat32),
                         [](const auto& Info) {
                             return Info.param == test::ImageFileSystem::Exfat ? "exFAT" : "FAT32";
                         });

} // namespace
} // namespace pelto
