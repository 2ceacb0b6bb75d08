// What an update replaced is kept and can be put back: through the built pelto-cli against
// the local vendor server, on a device folder of PELTO_DRIVES and on a card image.
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/ImageDrive.h"
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/RunTool.h"
#include "tests/support/SlowDrive.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>

namespace pelto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* OldAlps = "Airfields and Airspace/Soarix Cloud/Alps_2024-05-15.cub";

std::string AppFolderOf(const test::TempFolder& Home) {
    return Home.Path() + "/data/Halvane/Pelto Updater";
}

// sha256sum's word for a file, to check what the history says against another program.
std::string Sha256Of(const std::string& File) {
    const test::ToolResult sum = test::RunTool("sha256sum '" + File + "'");
    return sum.Ok() ? sum.Output.substr(0, 64) : std::string();
}

// A Pelto whose airspace folder holds an older Alps file (replaced by the update) and a
// region the vendor does not publish (left alone).
void InstallWithOldAirspace(const test::PeltoDriveFolder& Drive) {
    Drive.Install(otRegular);
    Drive.WriteFile(OldAlps, "the Alps as they were in May");
    Drive.WriteFile("Airfields and Airspace/Soarix Cloud/Club_local.cub", "our own sectors");
}

// An update of one kind leaves the others pending: status 4.
constexpr int OthersPending = 4;

size_t Count(const std::string& Text, const std::string& Part) {
    size_t count = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++count;
    return count;
}

class PeltoCliHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    }
    test::CliResult Run(const std::string& Arguments, const std::string& Drive) {
        return test::RunPeltoCli(Arguments, FHome.Path(), FServer.Url(), Drive);
    }
    test::TempFolder FHome;
    test::VendorServer FServer;
};

TEST_F(PeltoCliHistoryTest, AirspaceRestoredExactlyAndRestoredBackAgain) {
    test::PeltoDriveFolder drive;
    InstallWithOldAirspace(drive);
    const auto before = test::FolderContents(drive.Path());
    const std::string oldDigest = Sha256Of(drive.Path() + "/" + OldAlps);

    const std::string device = " --device " + drive.Path();
    const test::CliResult update =
        Run("--once --no-download --update=airspace" + device, drive.Path());
    ASSERT_EQ(update.Status, OthersPending) << update.Output << update.Errors;
    const auto after = test::FolderContents(drive.Path());
    ASSERT_NE(after, before);
    ASSERT_FALSE(FileExists(drive.Path() + "/" + OldAlps)) << "the update deleted nothing";

    const test::CliResult restore = Run("--restore airspace" + device, drive.Path());
    EXPECT_EQ(restore.Status, 0) << restore.Output << restore.Errors;
    EXPECT_NE(restore.Output.find("restoring 0%"), std::string::npos) << restore.Output;
    EXPECT_NE(restore.Output.find("airspace: restored"), std::string::npos) << restore.Output;
    EXPECT_EQ(test::FolderContents(drive.Path()), before);

    const test::CliResult undo = Run("--restore airspace" + device, drive.Path());
    EXPECT_EQ(undo.Status, 0) << undo.Output << undo.Errors;
    EXPECT_EQ(test::FolderContents(drive.Path()), after);

    const test::CliResult history = Run("--history" + device, drive.Path());
    EXPECT_EQ(history.Status, 0) << history.Errors;
    const std::string& text = history.Output;
    const size_t first = text.find("airspace update: ok; kept: yes");
    const size_t second = text.find("airspace restore: ok; kept: yes", first);
    const size_t third = text.find("airspace restore: ok; kept: yes", second + 1);
    EXPECT_TRUE(first != std::string::npos && second != std::string::npos &&
                third != std::string::npos)
        << text;
    // The update replaced the May file, the first restore installed it again, the second
    // replaced it again: each time with its size and digest.
    const std::string mayFile = "Airfields and Airspace\\Soarix Cloud\\Alps_2024-05-15.cub (28 "
                                "bytes, sha256 " +
                                oldDigest + ")";
    EXPECT_EQ(Count(text, "replaced " + mayFile), 2u) << text;
    EXPECT_EQ(Count(text, "installed " + mayFile), 1u) << text;
    EXPECT_EQ(Count(text, "Club_local"), 0u) << "a file the update left alone: " << text;

    // Every device's history, without --device, holds the same entries.
    const test::CliResult all = Run("--history", drive.Path());
    EXPECT_EQ(all.Status, 0);
    EXPECT_EQ(Count(all.Output, "airspace restore: ok"), 2u) << all.Output;
}

TEST_F(PeltoCliHistoryTest, SoftwareInstallerKeptAndPutBack) {
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    drive.WriteFile("UpdatePelto.exe", "the installer before");
    const std::string device = " --device " + drive.Path();
    const test::CliResult update = Run("--once --update=software" + device, drive.Path());
    ASSERT_EQ(update.Status, OthersPending) << update.Output << update.Errors;
    ASSERT_NE(test::ReadFile(drive.Path() + "/UpdatePelto.exe"), "the installer before");

    const test::CliResult restore = Run("--restore software" + device, drive.Path());
    EXPECT_EQ(restore.Status, 0) << restore.Output << restore.Errors;
    EXPECT_EQ(test::ReadFile(drive.Path() + "/UpdatePelto.exe"), "the installer before");
}

// Keeping turned off (to measure what it costs) leaves the update as it was and keeps
// nothing; any other value of the variable leaves keeping on.
TEST_F(PeltoCliHistoryTest, KeepingTurnedOffKeepsNothing) {
    for (const char* value : {"0", "1", "no"}) {
        SCOPED_TRACE(value);
        test::TempFolder home;
        fs::create_directories(AppFolderOf(home) + "/Logs");
        test::PeltoDriveFolder drive;
        drive.Install(otRegular);
        drive.WriteFile("UpdatePelto.exe", "the installer before");
        const std::string device = " --device " + drive.Path();
        const test::CliResult update =
            test::RunPeltoCli("--once --update=software" + device, home.Path(), FServer.Url(),
                              drive.Path(), {{"PELTO_KEEP", value}});
        ASSERT_EQ(update.Status, OthersPending) << update.Output << update.Errors;
        ASSERT_NE(test::ReadFile(drive.Path() + "/UpdatePelto.exe"), "the installer before");
        const bool off = std::string(value) == "0";
        const std::string log = test::ReadFile(AppFolderOf(home) + "/Logs/main.log");
        EXPECT_EQ(log.find("Nothing kept of the version update of " + drive.Path() +
                           ": keeping is off (PELTO_KEEP=0)") != std::string::npos,
                  off)
            << log;
        const test::CliResult restore = test::RunPeltoCli("--restore software" + device,
                                                          home.Path(), FServer.Url(), drive.Path());
        EXPECT_EQ(restore.Status, off ? 6 : 0) << restore.Output << restore.Errors;
    }
}

// A cache that cannot take the copies costs the update nothing: it goes on, and the log
// and the history say why nothing was kept.
TEST_F(PeltoCliHistoryTest, UpdateGoesOnWhenNothingCanBeKept) {
    test::PeltoDriveFolder drive;
    InstallWithOldAirspace(drive);
    const std::string app = AppFolderOf(FHome);
    fs::create_directories(app + "/Logs");
    std::ofstream(app + "/Kept") << "a file where the kept sets' folder would be";
    const std::string device = " --device " + drive.Path();

    const test::CliResult update =
        Run("--once --no-download --update=airspace" + device, drive.Path());
    EXPECT_EQ(update.Status, OthersPending) << update.Output << update.Errors;
    EXPECT_FALSE(FileExists(drive.Path() + "/" + OldAlps));
    EXPECT_TRUE(FileExists(drive.Path() + "/Airfields and Airspace/Soarix Cloud/"
                                          "Alps_2024-06-01.cub"));
    const std::string log = test::ReadFile(app + "/Logs/main.log");
    EXPECT_NE(log.find("Nothing kept of the airspace update of " + drive.Path() + ": "),
              std::string::npos)
        << log;

    const test::CliResult history = Run("--history" + device, drive.Path());
    EXPECT_NE(history.Output.find("airspace update: ok; kept: no: "), std::string::npos)
        << history.Output;
    const test::CliResult restore = Run("--restore airspace" + device, drive.Path());
    EXPECT_EQ(restore.Status, 6) << restore.Errors;
}

// A restore is stopped as an update is, between two blocks: the device keeps what it had,
// and the set stays kept whole, for a restore that is let finish.
TEST_F(PeltoCliHistoryTest, RestoreStoppedLeavesTheDeviceAndTheKeptSetWhole) {
    test::SlowDrive drive(20ms);
    if (!drive.Mounted())
        PELTO_SKIP_OR_FAIL(drive.ToolMissing()) << drive.SkipReason();
    drive.Install(otRegular);
    const std::string large(size_t{400} * 1024, 'i');
    drive.WriteFile("UpdatePelto.exe", large);
    const std::string device = " --device " + drive.Path();
    ASSERT_EQ(Run("--once --update=software" + device, drive.Path()).Status, OthersPending);
    const std::string installed = test::ReadFile(drive.Path() + "/UpdatePelto.exe");
    ASSERT_NE(installed, large);

    test::CliProcess restore({"--restore", "software", "--device", drive.Path()},
                             test::PeltoCliEnvironment(FHome.Path(), FServer.Url(), drive.Path()),
                             FHome.Path());
    ASSERT_TRUE(restore.WaitForOutput("software: restoring 0%", 20s)) << restore.Output();
    restore.Signal(SIGINT);
    const std::optional<int> status = restore.Wait(20s);
    ASSERT_TRUE(status && WIFEXITED(*status)) << restore.Output();
    EXPECT_EQ(WEXITSTATUS(*status), 1) << restore.Output() << restore.Errors();
    EXPECT_NE(restore.Errors().find("not restored: "), std::string::npos) << restore.Errors();
    EXPECT_NE(restore.Errors().find("stopped"), std::string::npos) << restore.Errors();
    EXPECT_EQ(test::ReadFile(drive.Path() + "/UpdatePelto.exe"), installed);
    for (const auto& entry : fs::recursive_directory_iterator(drive.Path()))
        EXPECT_FALSE(entry.path().string().ends_with(".pelto-part")) << entry.path();
    EXPECT_NE(Run("--history" + device, drive.Path()).Output.find("software restore: failed: "),
              std::string::npos);

    const test::CliResult again = Run("--restore software" + device, drive.Path());
    EXPECT_EQ(again.Status, 0) << again.Output << again.Errors;
    EXPECT_EQ(test::ReadFile(drive.Path() + "/UpdatePelto.exe"), large);
}

// What a restore says when it has nothing to put back, or cannot trust what it has.
TEST_F(PeltoCliHistoryTest, RestoreRefusedWithItsReason) {
    struct Case {
        const char* Name;
        bool UpdateFirst;
        // Done to the kept set (its folder) before the restore.
        std::function<void(const std::string& KeptFolder)> Spoil;
        const char* Arguments; // the device is added
        int Status;
        const char* Says;
    };
    const Case cases[] = {
        {"nothing updated yet", false, nullptr, "--restore airspace", 6,
         "Nothing of the airspace is kept"},
        {"another kind kept", true, nullptr, "--restore maps", 6, "Nothing of the maps is kept"},
        {"a kept copy altered", true,
         [](const std::string& Kept) { std::ofstream(Kept + "/f0", std::ios::app) << "x"; },
         "--restore airspace", 1, "damaged"},
        {"a list that leads off its folder", true,
         [](const std::string& Kept) {
             std::string set = test::ReadFile(Kept + "/set.txt");
             const std::string from = "Airfields and Airspace\\Soarix Cloud\\Alps";
             set.replace(set.find(from), from.size(), "..\\..\\Alps");
             std::ofstream(Kept + "/set.txt", std::ios::trunc) << set;
         },
         "--restore airspace", 1, "damaged"},
        {"no kind of its own", false, nullptr, "--restore program", 2, "unknown kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempFolder home;
        test::PeltoDriveFolder drive;
        InstallWithOldAirspace(drive);
        const std::string device = " --device " + drive.Path();
        const auto run = [&](const std::string& Arguments) {
            return test::RunPeltoCli(Arguments + device, home.Path(), FServer.Url(), drive.Path());
        };
        if (c.UpdateFirst) {
            ASSERT_EQ(run("--once --no-download --update=airspace").Status, OthersPending);
        }
        if (c.Spoil) {
            const std::string kept = AppFolderOf(home) + "/Kept";
            ASSERT_TRUE(fs::is_directory(kept));
            for (const auto& entry : fs::directory_iterator(kept))
                c.Spoil(entry.path().string() + "/airspace");
        }
        const auto before = test::FolderContents(drive.Path());
        const test::CliResult restore = run(c.Arguments);
        EXPECT_EQ(restore.Status, c.Status) << restore.Output << restore.Errors;
        EXPECT_NE(restore.Errors.find(c.Says), std::string::npos) << restore.Errors;
        EXPECT_EQ(test::FolderContents(drive.Path()), before) << "the device was touched";
    }
}

// A card's kept content is found by its file system, wherever it is mounted. (exFAT: its
// image is on a loop device, as a card is a block device; FAT32 here may be fusefat on the
// image file, which no block device stands for.)
TEST_F(PeltoCliHistoryTest, CardKnownAgainAtAnotherMountPoint) {
    test::ImageDrive card(test::ImageFileSystem::Exfat);
    if (!card.Mounted())
        PELTO_SKIP_OR_FAIL(card.ToolMissing()) << card.SkipReason();
    InstallWithOldAirspace(card);
    const auto before = test::FolderContents(card.Path());
    const test::CliResult update =
        Run("--once --no-download --update=airspace --device " + card.Path(), card.Path());
    ASSERT_EQ(update.Status, OthersPending) << update.Output << update.Errors;
    ASSERT_FALSE(FileExists(card.Path() + "/" + OldAlps));

    // The same file system at a second folder, then no longer at the first.
    const test::TempFolder second;
    ASSERT_TRUE(test::RunTool("mount --bind " + card.Path() + " " + second.Path()).Ok());
    const test::ToolResult unmounted = test::RunTool("umount " + card.Path());
    const test::CliResult restore =
        Run("--restore airspace --device " + second.Path(), second.Path());
    EXPECT_EQ(restore.Status, 0) << restore.Output << restore.Errors;
    EXPECT_EQ(test::FolderContents(second.Path()), before);
    EXPECT_TRUE(unmounted.Ok()) << unmounted.Output;
    EXPECT_TRUE(test::RunTool("umount " + second.Path()).Ok());
}

// A place named by a card (a label with a line break, a way up, an escape) reaches neither
// a file name of the cache or the history nor a line of its own.
TEST_F(PeltoCliHistoryTest, HostilePlaceNeverReachesAPath) {
    const test::TempFolder parent;
    const std::string place = parent.Path() + "/PEL\nTO..%2F\x1b[2J";
    fs::create_directory(place);
    test::PeltoDriveFolder model;
    InstallWithOldAirspace(model);
    fs::copy(model.Path(), place, fs::copy_options::recursive);

    const auto environment = test::PeltoCliEnvironment(FHome.Path(), FServer.Url(), place);
    {
        test::CliProcess update({"--once", "--no-download", "--update=airspace"}, environment,
                                FHome.Path());
        const std::optional<int> status = update.Wait(std::chrono::minutes(2));
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == OthersPending)
            << update.Output() << update.Errors();
    }
    const std::string app = AppFolderOf(FHome);
    for (const char* folder : {"/Kept", "/History"}) {
        ASSERT_TRUE(fs::is_directory(app + folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(app + folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find_first_of("\n\x1b/"), std::string::npos) << name;
            EXPECT_TRUE(entry.path().string().starts_with(app + folder)) << entry.path();
        }
    }
    test::CliProcess history({"--history"}, environment, FHome.Path());
    ASSERT_TRUE(history.Wait(std::chrono::minutes(1)));
    EXPECT_EQ(history.Output().find_first_of("\x1b"), std::string::npos) << history.Output();
    EXPECT_NE(history.Output().find("PEL.TO..%2F.[2J"), std::string::npos) << history.Output();
}

} // namespace
} // namespace pelto
