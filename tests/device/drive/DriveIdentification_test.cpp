/*
 * Tests the search for Pelto drives against real folders and one mounted card image. Most tests
 * build drive folders, name them in a colon-separated ScopedPeltoDrives list, and then ask
 * GetRemovableDrives, FindPeltoDrives or IdentifyPeltoDrives what they see. The three build on
 * each other in what they demand: a root has to exist, then it has to hold the marker and the
 * executable, then the executable has to yield a version. The folders and the list must stay in
 * scope until the last query, since the list holds only their paths.
 */
#include "device/drive/DriveIdentification.h"
#include "tests/support/ImageDrive.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace pelto {
namespace {

using test::PeltoDriveFolder;
using test::ScopedPeltoDrives;

class DriveIdentificationTest : public test::TempDataFolderTest {
  protected:
    // Filled by IdentifyPeltoDrives. GoogleTest builds a new fixture for each test, so it starts
    // out empty.
    TPeltoInfoList FDevices;
};

TEST_F(DriveIdentificationTest, ListsExistingFoldersOfTheEnvironmentInOrder) {
    PeltoDriveFolder first, second;
    // The entries are second, a missing folder, an empty one from the double colon, first, and
    // second again. What remains is second, first: list order rather than creation order, with the
    // repeat dropped. Roots come back with a trailing slash that the entries lack.
    ScopedPeltoDrives drives(second.Path() + ":" + FTemp.Path() + "/missing::" + first.Path() +
                             ":" + second.Path());
    // The media of the machine are out of sight (PELTO_SYSTEM_MEDIA=0): ours, each once.
    const std::vector<std::string> expected = {second.Path() + "/", first.Path() + "/"};
    EXPECT_EQ(GetRemovableDrives(), expected);
    EXPECT_TRUE(IsDriveMounted(first.Path() + "/"));
    EXPECT_FALSE(IsDriveMounted(FTemp.Path() + "/missing/"));
}

TEST_F(DriveIdentificationTest, OnlyDrivesWithMarkerAndExecutableArePelto) {
    PeltoDriveFolder complete, markerOnly, executableOnly, lowerCase;
    complete.Install(otRegular);
    markerOnly.WriteMarker();
    executableOnly.WriteExecutable(otRegular);
    lowerCase.Install(otIGC, /*LowerCase=*/true);
    ScopedPeltoDrives drives(complete.Path() + ":" + markerOnly.Path() + ":" +
                             executableOnly.Path() + ":" + lowerCase.Path());
    const std::vector<std::string> found = FindPeltoDrives(0);
    // The folders with only a marker or only an executable drop out, and the other two keep their
    // list order.
    const std::vector<std::string> expected = {complete.Path() + "/", lowerCase.Path() + "/"};
    EXPECT_EQ(found, expected);
    // The path carries the spelling found on the drive, which matters where file names are
    // case-sensitive.
    EXPECT_EQ(GetExecutablePath(lowerCase.Path() + "/"), lowerCase.Path() + "/2577/msoarix.exe");
    // No drive F is set up here: the path is built from the letter alone, with backslashes.
    EXPECT_EQ(GetNavFilePath("F"), "F:\\PELTO.NAV");
}

// A link on a device could point anywhere on this computer: it is not followed.
TEST_F(DriveIdentificationTest, LinkedMarkerOrExecutableIsNoPelto) {
    namespace fs = std::filesystem;
    // The complete Pelto in outside is deliberately not listed, so only a followed link could lead
    // to it.
    PeltoDriveFolder outside, linkedFile, linkedFolder;
    outside.Install(otRegular);
    linkedFile.WriteMarker();
    fs::create_directories(linkedFile.Path() + "/2577");
    fs::create_symlink(outside.Path() + "/2577/MSOARIX.EXE",
                       linkedFile.Path() + "/2577/MSOARIX.EXE");
    linkedFolder.WriteMarker();
    // Here the executable itself is a regular file and its parent folder is the link, so looking
    // at the last path component alone would not be enough.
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
    // Marker and executable are both there, so this drive counts among the 4 found, but no version
    // can be read and it yields no device. It is listed before igc so that igc as the third device
    // shows that the failure does not end the loop.
    broken.WriteMarker();
    broken.WriteFile("2577/MSOARIX.EXE", "not an executable");
    ScopedPeltoDrives drives(regular.Path() + ":" + para.Path() + ":" + broken.Path() + ":" +
                             igc.Path());

    IdentifyPeltoDrives(FDevices);

    // Has to be an ASSERT: the loop below indexes three entries.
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

// Sets an environment variable for the lifetime of the object.
class ScopedVariable {
  public:
    // Name is kept as a pointer and must outlive the object. Value is needed only during the call,
    // because setenv copies it.
    ScopedVariable(const char* Name, const char* Value) : FName(Name) {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* saved = std::getenv(Name))
            FSaved = saved;
        ::setenv(Name, Value, 1);
    }
    ~ScopedVariable() {
        if (FSaved)
            ::setenv(FName, FSaved->c_str(), 1);
        else
            ::unsetenv(FName);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* FName;
    // Empty when the variable was not set before; the destructor then removes it instead of
    // leaving it set to nothing.
    std::optional<std::string> FSaved;
};

// A card a reader shows as a block device, mounted where no fstab names it: found without
// being named, unless the system's media are switched off.
TEST_F(DriveIdentificationTest, MountedCardIsFoundUnlessTheSystemsMediaAreOff) {
    test::ImageDrive card(test::ImageFileSystem::Exfat);
    if (!card.Mounted())
        PELTO_SKIP_OR_FAIL(card.ToolMissing()) << card.SkipReason();
    card.Install(otRegular, /*LowerCase=*/true);
    ScopedPeltoDrives drives("");
    // No udisks2 to ask: a loop device set up by root would be one of its system devices.
    ScopedVariable bus("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + FTemp.Path() + "/none").c_str());
    const std::string root = card.Path() + "/";
    {
        ScopedVariable on("PELTO_SYSTEM_MEDIA", "1");
        const std::vector<std::string> found = FindPeltoDrives(0);
        // Looks for the card alone, since the machine may have other media in sight while the
        // switch is on.
        EXPECT_NE(std::find(found.begin(), found.end(), root), found.end());
    }
    // The block above has already put the earlier value back, so this object saves and later
    // restores that one, not "1".
    ScopedVariable off("PELTO_SYSTEM_MEDIA", "0");
    const std::vector<std::string> roots = GetRemovableDrives();
    EXPECT_EQ(std::find(roots.begin(), roots.end(), root), roots.end());
    EXPECT_TRUE(FindPeltoDrives(0).empty());
}

TEST_F(DriveIdentificationTest, NoDrivesNoDevices) {
    EnableLog();
    ScopedPeltoDrives drives("");
    IdentifyPeltoDrives(FDevices);
    // The machine's own removable media are not Pelto drives.
    EXPECT_TRUE(FDevices.empty());
    EXPECT_NE(LogText().find("Found 0 Pelto drives"), std::string::npos);
}

} // namespace
} // namespace pelto
