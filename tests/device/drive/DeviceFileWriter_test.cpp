/*
 * Checks that WriteDeviceFile replaces a file on a drive as a whole or not at all. It hands the
 * caller's function a temporary path beside the target, and the target changes only once that
 * function reports success. A write also sweeps its folder for temporaries left by killed
 * programs, and must tell them from those still being written, in this process or another. The
 * tests stage both situations with nested writes, a killed child process and a second writing
 * process.
 */
#include "device/drive/DeviceFileWriter.h"
#include "foundation/FileUtils.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/WriteInAnotherProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace pelto {
namespace {

namespace fs = std::filesystem;

// A copy's outcome from whether it managed to write.
TStatus Written(bool Ok) {
    // A default-constructed TStatus means success, which is also what the callbacks returning {}
    // report.
    return Ok ? TStatus() : Fail(EFailure::DeviceWrite, "not written");
}

class DeviceFileWriterTest : public ::testing::Test {
  protected:
    std::string OnDrive(const std::string& Relative) const {
        return FDrive.Path() + "/" + Relative;
    }
    test::TempFolder FDrive;
};

TEST_F(DeviceFileWriterTest, TheFileAppearsUnderItsNameOnlyWhenComplete) {
    FDrive.WriteFile("Maps/Europe.cit", "old");
    bool finalUntouchedWhileWriting = false;
    const TStatus ok =
        WriteDeviceFile(OnDrive("Maps/Europe.cit"), [&](const std::string& Temporary) -> TStatus {
            // The temporary must be in the target's own folder, since that is the folder a later
            // write sweeps for leftovers.
            EXPECT_EQ(fs::path(Temporary).parent_path(), fs::path(OnDrive("Maps")));
            // The unnamed stream closes at the end of the statement, so the content is in the file
            // before the callback returns.
            std::ofstream(Temporary) << "new content";
            finalUntouchedWhileWriting = test::ReadFile(OnDrive("Maps/Europe.cit")) == "old";
            return {};
        });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(finalUntouchedWhileWriting);
    EXPECT_EQ(test::ReadFile(OnDrive("Maps/Europe.cit")), "new content");
    // A single entry shows that the temporary did not stay beside the finished file.
    EXPECT_EQ(ListFiles(OnDrive("Maps"), "*.*").size(), 1u);
}

TEST_F(DeviceFileWriterTest, AFailedCopyLeavesTheOldFileAndNoTemporary) {
    FDrive.WriteFile("Radar/20130515.fln", "old");
    const TStatus ok =
        WriteDeviceFile(OnDrive("Radar/20130515.fln"), [](const std::string& Temporary) -> TStatus {
            // Some content is written before the failure, so there is a real temporary to clean
            // up.
            std::ofstream(Temporary) << "half";
            return Fail(EFailure::DeviceWrite, "copy failed");
        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(test::ReadFile(OnDrive("Radar/20130515.fln")), "old");
    EXPECT_EQ(ListFiles(OnDrive("Radar"), "*.*").size(), 1u);
}

TEST_F(DeviceFileWriterTest, LeftoversOfAKilledWriteAreRemovedByTheNextWriteToTheFolder) {
    // The names cover three rules: a leftover of another target is removed, the suffix matches in
    // any letter case, and a different folder is not touched.
    FDrive.WriteFile("Maps/Africa.cit.pelto-part", "killed half-way");
    FDrive.WriteFile("Maps/OTHER.CIT.PELTO-PART", "killed too");
    FDrive.WriteFile("Radar/x.fln.pelto-part", "another folder");
    EXPECT_TRUE(
        WriteDeviceFile(OnDrive("Maps/Europe.cit"), [](const std::string& Temporary) -> TStatus {
            std::ofstream(Temporary) << "e";
            return {};
        }));
    EXPECT_EQ(ListFiles(OnDrive("Maps"), "*.*"),
              std::vector<std::string>{OnDrive("Maps/Europe.cit")});
    EXPECT_TRUE(FileExists(OnDrive("Radar/x.fln.pelto-part")));
}

TEST_F(DeviceFileWriterTest, AProgramKilledMidCopyLeavesTheOldFileWhole) {
    FDrive.WriteFile("UpdatePelto.exe", "old installer");
    // The write needs its own process, because SIGKILL cannot be caught and runs no destructors or
    // cleanup, as in a real kill.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)WriteDeviceFile(OnDrive("UpdatePelto.exe"),
                              [](const std::string& Temporary) -> TStatus {
                                  std::ofstream(Temporary) << "half of the new";
                                  ::kill(::getpid(), SIGKILL);
                                  return {};
                              });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Proves that the child died in the middle of the callback; had the write returned, the child
    // would have left through _exit with a normal status.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::ReadFile(OnDrive("UpdatePelto.exe")), "old installer");
    // The temporary is the target's name plus the suffix, and it is still there because nothing
    // could remove it.
    EXPECT_TRUE(FileExists(OnDrive("UpdatePelto.exe.pelto-part")));

    // A write to a different name in the same folder is enough to clear the leftover.
    EXPECT_TRUE(WriteDeviceFile(OnDrive("PELTO.NAV"), [](const std::string& Temporary) -> TStatus {
        return Written(static_cast<bool>(std::ofstream(Temporary)));
    }));
    EXPECT_FALSE(FileExists(OnDrive("UpdatePelto.exe.pelto-part")));
}

TEST_F(DeviceFileWriterTest, AWriteInProgressIsNotTakenForALeftover) {
    // Starts as a failure, so the check below also fails if the inner write never ran.
    TStatus innerOk = Fail(EFailure::DeviceWrite, "not run");
    const TStatus ok =
        WriteDeviceFile(OnDrive("UpdatePelto.exe"), [&](const std::string& Temporary) -> TStatus {
            std::ofstream(Temporary) << "installer";
            // A second writer into the same folder while this one runs.
            innerOk =
                WriteDeviceFile(OnDrive("PELTO.NAV"), [](const std::string& Inner) -> TStatus {
                    const std::ofstream created(Inner);
                    return {};
                });
            // Reached after the inner write has swept the folder, so this tells whether the outer
            // temporary survived the sweep.
            return Written(FileExists(Temporary));
        });
    EXPECT_TRUE(innerOk);
    EXPECT_TRUE(ok);
    EXPECT_EQ(test::ReadFile(OnDrive("UpdatePelto.exe")), "installer");
}

// Another program (a second pelto-cli, the window) writing into the same folder holds its
// temporary file: the sweep takes it for no leftover, and that write ends well.
TEST_F(DeviceFileWriterTest, AnotherProgramsWriteInProgressIsNotTakenForALeftover) {
    // A true leftover beside the live temporary shows that the sweep tells them apart and does not
    // simply skip the folder.
    FDrive.WriteFile("Maps/Africa.cit.pelto-part", "killed half-way");
    const std::string map(256 << 10, 'e');
    test::WriteInAnotherProcess other(OnDrive("Maps/Europe.cit"), map);
    // Waits for nothing further unless the other process is in mid-write; without that the checks
    // below would prove nothing.
    ASSERT_TRUE(other.Writing());
    EXPECT_TRUE(WriteDeviceFile(OnDrive("Maps/Asia.cit"), [](const std::string& Temporary) {
        return Written(static_cast<bool>(std::ofstream(Temporary) << "asia"));
    }));
    // Calls the sweep directly as well, so the live file has to survive both ways of reaching it.
    RemovePartialFiles(OnDrive("Maps"));
    EXPECT_TRUE(FileExists(OnDrive("Maps/Europe.cit.pelto-part")));
    EXPECT_FALSE(FileExists(OnDrive("Maps/Africa.cit.pelto-part")));
    // The other process can complete only if its temporary was left alone; its full 262144 bytes
    // are then compared under the final name.
    EXPECT_TRUE(other.Finish());
    EXPECT_EQ(test::ReadFile(OnDrive("Maps/Europe.cit")), map);
    EXPECT_EQ(ListFiles(OnDrive("Maps"), "*.pelto-part"), std::vector<std::string>{});
}

TEST_F(DeviceFileWriterTest, AFolderThatIsGoneFailsWithoutCreatingIt) {
    // The parent folders do not exist, as on a drive that was removed. Creating them would put the
    // file somewhere other than on the device.
    const std::string gone = OnDrive("pulled/Maps/Europe.cit");
    EXPECT_FALSE(WriteDeviceFile(gone, [](const std::string& Temporary) -> TStatus {
        return Written(static_cast<bool>(std::ofstream(Temporary)));
    }));
    EXPECT_FALSE(fs::exists(OnDrive("pulled")));
}

} // namespace
} // namespace pelto
