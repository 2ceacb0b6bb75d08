#include "device/DriveIdentification.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"

#include <filesystem>
#include <memory>

namespace pelto {
namespace {

using test::PeltoDriveFolder;
using test::ScopedPeltoDrives;

class DriveIdentificationTest : public test::TempDataFolderTest {
  protected:
    void TearDown() override {
        // Identification hands over raw pointers, and the fixture owns them until the test ends.
        for (TPeltoInfo* device : FDevices)
            delete device;
        test::TempDataFolderTest::TearDown();
    }
    std::vector<TPeltoInfo*> FDevices;
};

TEST_F(DriveIdentificationTest, ListsExistingFoldersOfTheEnvironmentInOrder) {
    PeltoDriveFolder first, second;
    ScopedPeltoDrives drives(second.Path() + ":" + FTemp.Path() + "/missing::" + first.Path() +
                             ":" + second.Path());
    const std::vector<std::string> roots = GetRemovableDrives();
    // Removable media of the machine, if any, come first; ours follow, each once.
    ASSERT_GE(roots.size(), 2u);
    EXPECT_EQ(roots[roots.size() - 2], second.Path() + "/");
    EXPECT_EQ(roots.back(), first.Path() + "/");
    EXPECT_TRUE(IsDriveMounted(first.Path() + "/"));
    EXPECT_FALSE(IsDriveMounted(FTemp.Path() + "/missing/"));
}

TEST_F(DriveIdentificationTest, OnlyDrivesWithMarkerAndExecutableArePelto) {
    PeltoDriveFolder complete, markerOnly, executableOnly, lowerCase;
    complete.Install(otRegular);
    markerOnly.WriteMarker();
    executableOnly.WriteExecutable(otRegular);
    lowerCase.Install(otIGC, /*lowerCaseNames=*/true);
    ScopedPeltoDrives drives(complete.Path() + ":" + markerOnly.Path() + ":" +
                             executableOnly.Path() + ":" + lowerCase.Path());
    const std::vector<std::string> found = FindPeltoDrives(0);
    const std::vector<std::string> expected = {complete.Path() + "/", lowerCase.Path() + "/"};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(GetExecutablePath(lowerCase.Path() + "/"), lowerCase.Path() + "/2577/msoarix.exe");
    EXPECT_EQ(GetNavFilePath("F"), "F:\\PELTO.NAV");
}

// A link on a device could point anywhere on this computer: it is not followed.
TEST_F(DriveIdentificationTest, LinkedMarkerOrExecutableIsNoPelto) {
    namespace fs = std::filesystem;
    // The outside folder holds a complete installation but is not listed as a drive, so only a
    // followed link could lead to it. One drive links the file inside a real folder, the other
    // links the whole folder; both have a real marker.
    PeltoDriveFolder outside, linkedFile, linkedFolder;
    outside.Install(otRegular);
    linkedFile.WriteMarker();
    fs::create_directories(linkedFile.Path() + "/2577");
    fs::create_symlink(outside.Path() + "/2577/MSOARIX.EXE",
                       linkedFile.Path() + "/2577/MSOARIX.EXE");
    linkedFolder.WriteMarker();
    fs::create_directory_symlink(outside.Path() + "/2577", linkedFolder.Path() + "/2577");
    ScopedPeltoDrives drives(linkedFile.Path() + ":" + linkedFolder.Path());
    EXPECT_TRUE(FindPeltoDrives(0).empty());
}

TEST_F(DriveIdentificationTest, IdentifiesEachKindAndLogsTheStep) {
    EnableLog();
    PeltoDriveFolder regular, para, igc, broken;
    regular.Install(otRegular);
    para.Install(otPara3);
    igc.Install(otIGC);
    // This drive has both marker and executable, so it counts among the 4 found, but it yields no
    // version and only 3 devices result. It is listed before igc to show that one failure does not
    // stop the pass.
    broken.WriteMarker();
    broken.WriteFile("2577/MSOARIX.EXE", "not an executable");
    ScopedPeltoDrives drives(regular.Path() + ":" + para.Path() + ":" + broken.Path() + ":" +
                             igc.Path());

    IdentifyPeltoDrives(FDevices);

    ASSERT_EQ(FDevices.size(), 3u);
    const struct {
        const PeltoDriveFolder& drive;
        TPeltoType kind;
        const char* name;
    } expected[] = {
        {regular, otRegular, "Pelto"}, {para, otPara3, "Pelto 3"}, {igc, otIGC, "Pelto IGC"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(FDevices[i]->SoftwareType, expected[i].kind);
        EXPECT_DOUBLE_EQ(FDevices[i]->SoftwareVersion, 1.0);
        // DriveLetter carries no trailing slash, unlike the roots in the log lines checked below.
        EXPECT_EQ(FDevices[i]->DriveLetter, expected[i].drive.Path());
        EXPECT_EQ(FDevices[i]->ConType(), ctUSB);
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("[ConThrd] Found 4 Pelto drives\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[ConThrd] \"Pelto 3 (" + para.Path() + "/)\" version 1.0 confirmed\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[ConThrd] Version in " + broken.Path() + "/2577/MSOARIX.EXE not found"),
              std::string::npos)
        << log;
}

TEST_F(DriveIdentificationTest, NoDrivesNoDevices) {
    EnableLog();
    ScopedPeltoDrives drives("");
    IdentifyPeltoDrives(FDevices);
    // The machine's own removable media are not Pelto drives.
    EXPECT_TRUE(FDevices.empty());
    // The count is logged even when it is zero.
    EXPECT_NE(LogText().find("Found 0 Pelto drives"), std::string::npos);
}

} // namespace
} // namespace pelto
