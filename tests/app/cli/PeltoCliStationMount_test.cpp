// pelto-cli --station on a machine where nobody mounts cards: each card image attached is
// mounted by the station (through udisks2 where it runs, by itself otherwise), updated,
// unmounted and announced; a card pulled out in the middle of a copy keeps its old file.
#include "device/drive/DeviceFileWriter.h"
#include "device/platform/SystemMedia.h"
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/MissingTool.h"
#include "tests/support/OutputLines.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/UdevDaemon.h"
#include "tests/support/UdisksDesktop.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelto {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::LineWith;

// The value of Field in an event line, unquoted as the station quotes: values with blanks,
// quotes or backslashes in double quotes, '"' and '\\' after a backslash.
std::string FieldOf(const std::string& Line, const std::string& Field) {
    const std::string name = Field + "=";
    size_t at = Line.starts_with(name) ? 0 : Line.find(" " + name);
    if (at == std::string::npos)
        return {};
    at += Line.starts_with(name) ? name.size() : name.size() + 1;
    if (at >= Line.size() || Line[at] != '"')
        return Line.substr(at, Line.find(' ', at) - at);
    std::string value;
    for (size_t i = at + 1; i < Line.size() && Line[i] != '"'; ++i)
        value += Line[i] == '\\' && i + 1 < Line.size() ? Line[++i] : Line[i];
    return value;
}

// A value as an event line writes it.
std::string Written(const std::string& Value) {
    if (Value.find_first_of(" \"\\=\t") == std::string::npos)
        return Value;
    std::string quoted = "\"";
    for (const char c : Value)
        quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return quoted + '"';
}

// Whether the kernel lists a mount at Point, read as it writes its table.
bool Mounted(const std::string& Point) {
    const std::vector<std::string> points =
        platform::MountPointsInTable(test::ReadFile("/proc/self/mountinfo"));
    return std::find(points.begin(), points.end(), Point) != points.end();
}

// The options of the mount at Point, or empty when nothing is mounted there.
std::string MountOptions(const std::string& Point) {
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, number, root, point, options;
        if (fields >> id >> parent >> number >> root >> point >> options && point == Point)
            return options;
    }
    return {};
}

// A file of an ext4 image, read without mounting it.
std::string FileInImage(const std::string& Image, const std::string& Path,
                        const test::TempFolder& Scratch) {
    const std::string out = Scratch.Path() + "/dumped";
    fs::remove(out);
    test::RunTool("debugfs -R 'dump " + Path + " " + out + "' " + Image + " 2>/dev/null");
    return test::ReadFile(out);
}

class PeltoCliStationMountTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!FileExists(test::CliProcess::Program()))
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        if (::geteuid() != 0)
            GTEST_SKIP() << "loop devices and mounts need root";
        if (!test::RunTool("debugfs -V").Ok())
            PELTO_SKIP_MISSING_TOOL() << "debugfs (e2fsprogs) is not installed";
        if (!test::RunTool("losetup -f").Ok())
            GTEST_SKIP() << "no free loop device";
        HideOtherMedia();
        if (IsSkipped())
            return;
        if (WithUdisks()) {
            FDesktop = std::make_unique<test::UdisksDesktop>();
            if (!FDesktop->Running())
                PELTO_SKIP_OR_FAIL(FDesktop->ToolMissing()) << FDesktop->SkipReason();
        } else {
            FUdev = std::make_unique<test::UdevDaemon>();
            if (!FUdev->Running())
                PELTO_SKIP_OR_FAIL(FUdev->ToolMissing()) << FUdev->SkipReason();
        }
    }

    void TearDown() override {
        // What a station that failed left mounted goes before its folder does.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(FTemp.Path() + "/run/station", error))
            ::umount2(entry.path().c_str(), MNT_DETACH);
        for (const std::string& loop : FLoops)
            test::RunTool("losetup -d " + loop + " 2>/dev/null");
    }

    bool WithUdisks() const { return GetParam(); }

    // The station looks at every medium mounted: this test program gets a mount table of its
    // own, without the cards of other tests (which stay mounted for them), and none of
    // theirs come later.
    static void HideOtherMedia() {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "no mount namespace here";
        std::vector<std::string> others;
        std::ifstream table("/proc/self/mountinfo");
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string id, parent, number, root, point;
            fields >> id >> parent >> number >> root >> point;
            if (point.starts_with("/tmp/") || point.starts_with("/media/") ||
                point.starts_with("/run/media/"))
                others.push_back(point);
        }
        for (auto point = others.rbegin(); point != others.rend(); ++point)
            ::umount2(point->c_str(), MNT_DETACH);
    }

    // A card image of Kind labelled Label (labels of this test alone: another test's loop
    // devices are never the station's business); empty when mkfs.ext4 cannot make it.
    std::string CardImage(const std::string& Label, TPeltoType Kind,
                          const std::string& OldInstaller, int SizeMiB = 16) {
        test::PeltoDriveFolder content;
        content.Install(Kind);
        if (!OldInstaller.empty())
            content.WriteFile("UpdatePelto.exe", OldInstaller);
        const std::string image = FTemp.Path() + "/" + std::to_string(++FImages) + ".img";
        const test::ToolResult made =
            test::RunTool("mkfs.ext4 -q -L '" + Label + "' -d " + content.Path() + " '" + image +
                          "' " + std::to_string(SizeMiB) + "M");
        return made.Ok() ? image : std::string();
    }

    std::string Label(char Which) const {
        return "PST" + std::to_string(::getpid() % 100000) + Which;
    }

    void WriteSettings(const std::vector<std::string>& Labels, const std::string& Extra = "") {
        std::string labels;
        for (const std::string& label : Labels)
            labels += " " + label;
        FTemp.WriteFile("state/pelto-station/station.conf",
                        "# the club's station\n"
                        "done-command = printenv PELTO_DEVICE PELTO_RESULT\n"
                        "done-timeout = 20\n"
                        "mount-labels =" +
                            labels + "\n" + Extra);
    }

    std::unique_ptr<test::CliProcess> StartStation(const test::VendorServer& Server) {
        // The log, for what the station tries again.
        fs::create_directories(FTemp.Path() + "/state/Halvane/Pelto Updater/Logs");
        const std::string bus =
            WithUdisks() ? FDesktop->BusAddress() : "unix:path=" + FTemp.Path() + "/no-bus";
        fs::create_directories(FTemp.Path() + "/run");
        auto station = std::make_unique<test::CliProcess>(
            std::vector<std::string>{"--station", "--interval", "1"},
            std::map<std::string, std::string>{{"XDG_DATA_HOME", FTemp.Path() + "/data"},
                                               {"XDG_STATE_HOME", FTemp.Path() + "/state"},
                                               {"XDG_CONFIG_HOME", FTemp.Path() + "/config"},
                                               {"XDG_CACHE_HOME", FTemp.Path() + "/cache"},
                                               {"RUNTIME_DIRECTORY", FTemp.Path() + "/run/station"},
                                               {"PELTO_VENDOR_URL", Server.Url()},
                                               {"PELTO_DRIVES", ""},
                                               {"PELTO_SYSTEM_MEDIA", "1"},
                                               {"PELTO_JOURNAL", "0"},
                                               {"DBUS_SYSTEM_BUS_ADDRESS", bus},
                                               {"PELTO_RAPI_LIBRARY", "/nonexistent"}},
            FTemp.Path());
        EXPECT_TRUE(station->WaitForOutput("PELTO_EVENT=station-started", 20s))
            << station->Output();
        return station;
    }

    // Attaches Image as a card put into a reader; its loop device, or empty.
    std::string Attach(const std::string& Image) {
        std::string loop;
        if (WithUdisks()) {
            loop = FDesktop->SetUpLoop(Image, /*UserMedium=*/true);
        } else {
            const test::ToolResult attached = test::RunTool("losetup -f --show " + Image);
            if (attached.Ok())
                loop = attached.Output.substr(0, attached.Output.find('\n'));
            FLoops.push_back(loop);
        }
        return loop;
    }

    // The station's line telling that Loop was mounted, after the first From characters of
    // its output; empty when none came.
    std::string MountedLine(const test::CliProcess& Station, const std::string& Loop,
                            size_t From) const {
        std::string line;
        test::WaitUntil(
            [&] {
                line = LineWith(Station.Output().substr(From),
                                {"PELTO_EVENT=mounted ", "PELTO_MEDIUM=" + Loop + " "});
                return !line.empty();
            },
            30s);
        return line;
    }

    test::TempFolder FTemp;
    std::unique_ptr<test::UdisksDesktop> FDesktop;
    std::unique_ptr<test::UdevDaemon> FUdev;
    std::vector<std::string> FLoops;
    int FImages = 0;
};

TEST_P(PeltoCliStationMountTest, CardsAttachedOneAfterAnotherAreMountedUpdatedUnmountedAnnounced) {
    const TPeltoType kinds[] = {otRegular, otIGC, otPara3};
    const char* const folders[] = {"pelto", "peltoigc", "pelto3"};
    const std::vector<std::string> labels = {Label('A'), Label('B'), Label('C')};
    std::vector<std::string> images;
    for (int i = 0; i < 3; ++i)
        images.push_back(CardImage(labels[i], kinds[i], ""));
    // Not a Pelto: mounted, found to hold none, given back at once.
    const std::string other = FTemp.Path() + "/other.img";
    const bool madeOther =
        test::RunTool("mkfs.ext4 -q -L " + Label('X') + " " + other + " 16M").Ok();
    const bool madeAll = madeOther && std::find(images.begin(), images.end(), "") == images.end();
    if (!madeAll)
        PELTO_SKIP_MISSING_TOOL() << "mkfs.ext4 (e2fsprogs) cannot make an image with content here";
    std::vector<std::string> allowed = labels;
    allowed.push_back(Label('X'));
    WriteSettings(allowed);
    test::VendorServer server;
    // The first card's installer comes late: its mount is looked at meanwhile.
    server.AddFault("/pelto/UpdatePelto.exe", "stall_ms=1500&times=1");
    const std::unique_ptr<test::CliProcess> station = StartStation(server);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(labels[i]);
        // A loop device is used again once let go: only what comes after counts.
        const size_t from = station->Output().size();
        const std::string loop = Attach(images[i]);
        ASSERT_FALSE(loop.empty());
        const std::string mounted = MountedLine(*station, loop, from);
        ASSERT_FALSE(mounted.empty()) << station->Output();
        const std::string point = FieldOf(mounted, "PELTO_DEVICE");
        EXPECT_EQ(FieldOf(mounted, "PELTO_RESULT"), WithUdisks() ? "udisks2" : "station");
        const std::string expected =
            WithUdisks() ? "/media/root/" + labels[i]
                         : FTemp.Path() + "/run/station/" + fs::path(loop).filename().string();
        EXPECT_EQ(point, expected);
        if (i == 0) {
            const std::string options = MountOptions(point);
            for (const char* option : {"nosuid", "nodev", "noexec"})
                EXPECT_NE(options.find(option), std::string::npos) << options;
        }
        const std::string unmounted = "PELTO_EVENT=unmounted PELTO_DEVICE=" + point +
                                      " PELTO_MEDIUM=" + loop + " PELTO_RESULT=done";
        ASSERT_TRUE(test::WaitUntil(
            [&] { return station->Output().find(unmounted, from) != std::string::npos; }, 90s))
            << station->Output();
        const std::string out = station->Output().substr(from);
        // Done before it was given back, announced after.
        const size_t done = out.find("PELTO_EVENT=done PELTO_DEVICE=" + point + " ");
        ASSERT_NE(done, std::string::npos) << out;
        EXPECT_NE(
            LineWith(out, {"PELTO_EVENT=done PELTO_DEVICE=" + point + " ", "PELTO_RESULT=updated"}),
            "")
            << out;
        EXPECT_LT(done, out.find(unmounted));
        EXPECT_EQ(MountOptions(point), "") << "still mounted";
        const std::string announced =
            "PELTO_EVENT=done-command PELTO_DEVICE=" + point + " PELTO_RESULT=ok";
        EXPECT_TRUE(test::WaitUntil(
            [&] { return station->Output().find(announced, from) != std::string::npos; }, 20s))
            << station->Output();
        EXPECT_GT(station->Output().find("\n" + point + "\nupdated\n", from),
                  from + out.find(unmounted))
            << station->Output();
        // Taken out once the station has let go of it, as a club member would.
        const std::string gone = "PELTO_EVENT=gone PELTO_DEVICE=" + point + " ";
        EXPECT_TRUE(test::WaitUntil(
            [&] { return station->Output().find(gone, from) != std::string::npos; }, 20s))
            << station->Output();
        // What the card holds now, read from its image.
        if (!WithUdisks()) {
            ASSERT_TRUE(test::RunTool("losetup -d " + loop).Ok());
        }
        EXPECT_EQ(FileInImage(images[i], "/UpdatePelto.exe", FTemp),
                  test::ReadFile(test::VendorServer::DemoContentFolder() + "/" + folders[i] +
                                 "/UpdatePelto.exe"));
    }

    const std::string loop = Attach(other);
    ASSERT_FALSE(loop.empty());
    EXPECT_TRUE(station->WaitForOutput("PELTO_MEDIUM=" + loop + " PELTO_RESULT=not-a-pelto", 30s))
        << station->Output();

    station->Signal(SIGTERM);
    const std::optional<int> status = station->Wait(20s);
    ASSERT_TRUE(status.has_value()) << station->Output();
    ASSERT_TRUE(WIFEXITED(*status)) << station->Output();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << station->Output();
    // Only the cards were ever mounted: nothing of another test, nothing of the machine.
    EXPECT_EQ(LineWith(station->Output(), {"PELTO_EVENT=mount"}).find("mount-failed"),
              std::string::npos);
}

// Pulled out while the new installer is being copied onto it (not while it downloads): the
// card keeps its old installer, and the station says the update failed.
// The pull is the same whoever mounted the card: the station's own mount serves.
class PeltoCliStationPullTest : public PeltoCliStationMountTest {};

TEST_P(PeltoCliStationPullTest,
       CardPulledDuringTheCopyKeepsItsOldFile) { // An installer big enough that its copy and flush
                                                 // are still under way when the test
    // sees the partial file.
    const test::TempFolder content;
    fs::copy(test::VendorServer::DemoContentFolder(), content.Path(), fs::copy_options::recursive);
    {
        std::ofstream big(content.Path() + "/pelto/UpdatePelto.exe",
                          std::ios::binary | std::ios::trunc);
        const std::string block(1 << 20, 'P');
        for (int i = 0; i < 192; ++i)
            big << block;
    }
    const std::string image = CardImage(Label('P'), otRegular, "the old installer", 320);
    if (image.empty())
        PELTO_SKIP_MISSING_TOOL() << "mkfs.ext4 (e2fsprogs) cannot make an image with content here";
    WriteSettings({Label('P')});
    test::VendorServer server(content.Path());
    const std::unique_ptr<test::CliProcess> station = StartStation(server);
    const std::string loop = Attach(image);
    ASSERT_FALSE(loop.empty());
    const std::string mounted = MountedLine(*station, loop, 0);
    ASSERT_FALSE(mounted.empty()) << station->Output();
    const std::string point = FieldOf(mounted, "PELTO_DEVICE");

    auto copying = [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(point, error))
            if (entry.path().string().ends_with(PartialFileSuffix))
                return true;
        return false;
    };
    ASSERT_TRUE(test::WaitUntil(copying, 120s, 5ms)) << station->Output();
    // Pulled: gone from its folder at once, the loop device let go as soon as it is free.
    ASSERT_EQ(::umount2(point.c_str(), MNT_DETACH), 0);
    ASSERT_TRUE(test::RunTool("losetup -d " + loop).Ok());

    // Its software update failed, and the station let go of the card.
    EXPECT_TRUE(station->WaitForOutput("PELTO_UPDATE=software PELTO_RESULT=failed", 60s))
        << station->Output();
    // Whichever the station hears of first, the pull or its failed update's end, it gives
    // the card back.
    const std::string unmounted =
        "PELTO_EVENT=unmounted PELTO_DEVICE=" + point + " PELTO_MEDIUM=" + loop + " ";
    EXPECT_TRUE(station->WaitForOutput(unmounted, 30s)) << station->Output();
    const std::string result = FieldOf(LineWith(station->Output(), {unmounted}), "PELTO_RESULT");
    EXPECT_TRUE(result == "pulled" || result == "done") << station->Output();
    EXPECT_TRUE(station->WaitForOutput("PELTO_EVENT=gone PELTO_DEVICE=" + point + " ", 30s))
        << station->Output();
    station->Signal(SIGTERM);
    ASSERT_TRUE(station->Wait(20s).has_value()) << station->Output();
    // Once nothing holds the card any more, its image is read as it was left.
    ASSERT_TRUE(
        test::WaitUntil([&] { return test::RunTool("losetup -j " + image).Output.empty(); }, 30s));
    EXPECT_EQ(FileInImage(image, "/UpdatePelto.exe", FTemp), "the old installer");
}

// Labels that the mount table writes escaped (a backslash as \134, at the end too), beside
// a card labelled alike: each is updated where it is, flushed and unmounted for real, and
// only then announced. Only udisks2 names mount points after labels.
class PeltoCliStationLabelTest : public PeltoCliStationMountTest {};

TEST_P(PeltoCliStationLabelTest, EscapedLabelsAreUnmountedForReal) {
    const std::vector<std::string> labels = {Label('Q') + "\\", Label('Q'), "B\\" + Label('R')};
    std::vector<std::string> images;
    for (const std::string& label : labels)
        images.push_back(CardImage(label, otRegular, "the old installer"));
    if (std::find(images.begin(), images.end(), "") != images.end())
        GTEST_SKIP() << "mkfs.ext4 (e2fsprogs) cannot make an image with content here";
    WriteSettings(labels);
    test::VendorServer server;
    const std::unique_ptr<test::CliProcess> station = StartStation(server);
    std::vector<std::string> loops;
    for (const std::string& image : images) {
        loops.push_back(Attach(image));
        ASSERT_FALSE(loops.back().empty());
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]);
        const std::string mounted = MountedLine(*station, loops[i], 0);
        ASSERT_FALSE(mounted.empty()) << station->Output();
        const std::string point = FieldOf(mounted, "PELTO_DEVICE");
        EXPECT_TRUE(point.ends_with(labels[i])) << point;
        const std::string unmounted = "PELTO_EVENT=unmounted PELTO_DEVICE=" + Written(point) +
                                      " PELTO_MEDIUM=" + loops[i] + " PELTO_RESULT=done";
        ASSERT_TRUE(station->WaitForOutput(unmounted, 90s)) << station->Output();
        EXPECT_FALSE(Mounted(point)) << "announced unmounted, still mounted";
        const std::string out = station->Output();
        EXPECT_NE(LineWith(out, {"PELTO_EVENT=done PELTO_DEVICE=" + Written(point) + " ",
                                 "PELTO_RESULT=updated"}),
                  "")
            << out;
        EXPECT_TRUE(station->WaitForOutput("\n" + point + "\nupdated\n", 20s)) << out;
    }
    station->Signal(SIGTERM);
    ASSERT_TRUE(station->Wait(20s).has_value()) << station->Output();
    // Each card was written and flushed before it was let go.
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(
            FileInImage(images[i], "/UpdatePelto.exe", FTemp),
            test::ReadFile(test::VendorServer::DemoContentFolder() + "/pelto/UpdatePelto.exe"))
            << labels[i];
}

// A card that a program still holds is asked again to let go, up to the unmount limit; if
// it never does, it is told "unmount-failed", to the done command too, and stays mounted.
class PeltoCliStationBusyTest : public PeltoCliStationMountTest {};

TEST_P(PeltoCliStationBusyTest, BusyCardIsAskedAgainThenToldUnmountFailed) {
    constexpr int LimitSeconds = 5;
    // Of two kinds: each card waits for an installer of its own.
    const struct {
        char Which;
        TPeltoType Kind;
        bool LetGo; // the file on it is closed once the station was refused
        const char* Command;
    } cases[] = {{'H', otRegular, false, "unmount-failed"}, {'L', otIGC, true, "updated"}};
    std::vector<std::string> labels;
    for (const auto& c : cases)
        labels.push_back(Label(c.Which));
    WriteSettings(labels, "unmount-timeout = " + std::to_string(LimitSeconds) + "\n");
    test::VendorServer server;
    // The installers come late: each card is held before the station is done with it.
    server.AddFault("/pelto/UpdatePelto.exe", "stall_ms=1500");
    server.AddFault("/peltoigc/UpdatePelto.exe", "stall_ms=1500");
    const std::unique_ptr<test::CliProcess> station = StartStation(server);
    const std::string log = FTemp.Path() + "/state/Halvane/Pelto Updater/Logs/main.log";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(labels[i]);
        const std::string image = CardImage(labels[i], cases[i].Kind, "the old installer");
        if (image.empty())
            GTEST_SKIP() << "mkfs.ext4 (e2fsprogs) cannot make an image with content here";
        const size_t from = station->Output().size();
        const std::string loop = Attach(image);
        ASSERT_FALSE(loop.empty());
        const std::string mounted = MountedLine(*station, loop, from);
        ASSERT_FALSE(mounted.empty()) << station->Output();
        const std::string point = FieldOf(mounted, "PELTO_DEVICE");
        const int held = ::open((point + "/PELTO.NAV").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0) << point;
        const std::string done = "PELTO_EVENT=done PELTO_DEVICE=" + Written(point) + " ";
        ASSERT_TRUE(station->WaitForOutput(done, 60s)) << station->Output();
        const auto doneAt = std::chrono::steady_clock::now();
        const std::string refused = "Station: " + loop + " did not let go";
        ASSERT_TRUE(test::WaitUntil(
            [&] { return test::ReadFile(log).find(refused) != std::string::npos; }, 20s))
            << test::ReadFile(log);
        if (cases[i].LetGo)
            ::close(held);
        const std::string told = "\n" + point + "\n" + cases[i].Command + "\n";
        ASSERT_TRUE(test::WaitUntil(
            [&] { return station->Output().find(told, from) != std::string::npos; }, 60s))
            << station->Output() << test::ReadFile(log);
        const std::string out = station->Output().substr(from);
        const std::string medium = " PELTO_MEDIUM=" + loop + " ";
        if (cases[i].LetGo) {
            EXPECT_NE(LineWith(out, {"PELTO_EVENT=unmounted ", medium, "PELTO_RESULT=done"}), "")
                << out;
            EXPECT_FALSE(Mounted(point));
        } else {
            EXPECT_GE(std::chrono::steady_clock::now() - doneAt,
                      std::chrono::seconds(LimitSeconds - 1));
            EXPECT_NE(LineWith(out, {"PELTO_EVENT=unmount-failed ", medium}), "") << out;
            EXPECT_EQ(LineWith(out, {"PELTO_EVENT=unmounted ", medium}), "") << out;
            EXPECT_TRUE(Mounted(point)) << "nobody may take it out yet";
            ::close(held);
        }
    }
    station->Signal(SIGTERM);
    ASSERT_TRUE(station->Wait(20s).has_value()) << station->Output();
}

INSTANTIATE_TEST_SUITE_P(BothWays, PeltoCliStationMountTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             return Info.param ? "ThroughUdisks" : "ByItself";
                         });
INSTANTIATE_TEST_SUITE_P(ByItself, PeltoCliStationPullTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(ThroughUdisks, PeltoCliStationLabelTest, ::testing::Values(true));
INSTANTIATE_TEST_SUITE_P(BothWays, PeltoCliStationBusyTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             return Info.param ? "ThroughUdisks" : "ByItself";
                         });

} // namespace
} // namespace pelto
