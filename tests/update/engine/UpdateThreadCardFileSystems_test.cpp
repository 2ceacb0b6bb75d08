// Updates onto the file systems of real cards as Linux mounts them (exFAT through
// exfat-fuse, FAT32 through the kernel or fusefat).
#include "device/DeviceContent.h"
#include "foundation/FileUtils.h"
#include "tests/support/DispatcherThread.h"
#include "tests/support/ImageDrive.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TempDataFolder.h"
#include "tests/update/UpdateRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace pelto {
namespace {

constexpr int64_t FatLimit = 0xFFFFFFFFLL; // FAT keeps a file's size in 32 bits

class CardFileSystemsTest : public test::TempDataFolderTest,
                            public ::testing::WithParamInterface<test::ImageFileSystem> {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        if (!FDrive.Mounted())
            PELTO_SKIP_OR_FAIL(FDrive.ToolMissing()) << FDrive.SkipReason();
        EnableLog();
        FDev.SoftwareType = otRegular;
        FDev.SoftwareVersion = 6.0;
        FDev.DriveLetter = FDrive.Path();
    }
    // A software installer of Size bytes that takes no room on this computer's disk.
    std::string SparseInstaller(int64_t Size) const {
        const std::string path = FLocal.Path() + "/UpdatePelto.exe";
        const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(::ftruncate(handle, Size), 0);
        ::close(handle);
        return path;
    }
    bool RunSoftwareUpdate(const std::string& Installer) {
        FUpt.UpdateType = utVersion;
        FUpt.UpdateFiles = {Installer};
        test::UpdateRun run(FUi, FDev, FUpt);
        return run.RunToEnd();
    }

    test::ImageDrive FDrive{GetParam()};
    test::TempFolder FLocal;
    test::DispatcherThread FUi;
    test::OwnedUpdateInfo FOwnedUpt;
    TPeltoUpdateInfo& FUpt = *FOwnedUpt.Info;
    TPeltoInfo FDev;
};

// A file of 4 GiB cannot be on FAT: refused with a reason before a byte is copied, the
// card as it was. exFAT takes it (here it fails for want of space, and says that).
TEST_P(CardFileSystemsTest, FileOverTheFatLimitIsRefusedBeforeCopying) {
    FDrive.WriteFile("updatepelto.exe", "the older installer");
    const auto before = test::FolderContents(FDrive.Path());
    EXPECT_FALSE(RunSoftwareUpdate(SparseInstaller(FatLimit + 1)));
    EXPECT_EQ(test::FolderContents(FDrive.Path()), before);
    const std::string log = LogText();
    const bool fat = GetParam() == test::ImageFileSystem::Fat32;
    EXPECT_EQ(log.find("UpdatePelto.exe is too large for " + FDrive.Path()) != std::string::npos,
              fat)
        << log;
    EXPECT_EQ(log.find(": 4294967296 bytes, and a FAT file system holds files of at most "
                       "4294967295 bytes") != std::string::npos,
              fat)
        << log;
    EXPECT_EQ(log.find("Not enough space on ") != std::string::npos, !fat) << log;
    EXPECT_EQ(log.find("Copy ("), std::string::npos) << log;
}

// The installer replaces the one of another letter case under that one's name, and the
// medium's coarse time stamps and missing links change nothing.
TEST_P(CardFileSystemsTest, InstallerReplacesTheOneOfAnotherCase) {
    FDrive.WriteFile("updatepelto.exe", "the older installer");
    const std::string installer = FLocal.WriteFile("UpdatePelto.exe", std::string(5000, 'n'));
    EXPECT_TRUE(RunSoftwareUpdate(installer));
    EXPECT_EQ(test::ReadFile(FDrive.Path() + "/updatepelto.exe"), std::string(5000, 'n'));
    // One installer, in either case, nothing half-written beside it (fusefat lists the
    // volume label too).
    size_t installers = 0;
    for (const auto& [name, hash] : test::FolderContents(FDrive.Path())) {
        installers += SameFileName(name, "UpdatePelto.exe") ? 1 : 0;
        EXPECT_TRUE(SameFileName(name, "UpdatePelto.exe") || name == "PELTO") << name;
    }
    EXPECT_EQ(installers, 1u);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardFileSystemsTest,
                         ::testing::Values(test::ImageFileSystem::Exfat,
                                           test::ImageFileSystem::Fat32),
                         [](const auto& Info) {
                             return Info.param == test::ImageFileSystem::Exfat ? "exFAT" : "FAT32";
                         });

} // namespace
} // namespace pelto
