// pelto-cli --station: cards plugged into an unattended machine one after another.
#include "device/drive/DeviceFileWriter.h"
#include "foundation/FileUtils.h"
#include "foundation/PrintableText.h"
#include "tests/support/CliProcess.h"
#include "tests/support/OutputLines.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace pelto {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::HasLine;
using test::LineWith;

class PeltoCliStationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!FileExists(test::CliProcess::Program()))
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    }

    std::map<std::string, std::string> Environment(const std::string& Drives) const {
        return {{"XDG_DATA_HOME", FTemp.Path() + "/data"},
                {"XDG_STATE_HOME", FTemp.Path() + "/state"},
                {"XDG_CONFIG_HOME", FTemp.Path() + "/config"},
                {"XDG_CACHE_HOME", FTemp.Path() + "/cache"},
                {"PELTO_VENDOR_URL", FServer.Url()},
                {"PELTO_DRIVES", Drives},
                {"PELTO_RAPI_LIBRARY", "/nonexistent"},
                {"PELTO_JOURNAL", "0"}};
    }

    // A card of Kind plugged in at Place: made aside and moved there whole, as a medium
    // appears at once.
    void Plug(TPeltoType Kind, const std::string& Place) const {
        const test::PeltoDriveFolder staged;
        staged.Install(Kind);
        fs::copy(staged.Path(), Place + ".tmp", fs::copy_options::recursive);
        fs::rename(Place + ".tmp", Place);
    }

    bool InstallerAsked() const {
        for (const std::string& request : FServer.Requests())
            if (request == "GET /pelto/UpdatePelto.exe -")
                return true;
        return false;
    }

    // No file half written is left behind on a card.
    static void ExpectNothingHalfWritten(const std::string& Place) {
        for (const auto& entry : fs::recursive_directory_iterator(Place))
            EXPECT_FALSE(entry.path().string().ends_with(PartialFileSuffix)) << entry.path();
    }

    // Bytes of the regular files below Folder; 0 when it is missing.
    static int64_t TreeSize(const std::string& Folder) {
        int64_t bytes = 0;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(Folder, error))
            if (entry.is_regular_file())
                bytes += static_cast<int64_t>(entry.file_size());
        return bytes;
    }

    static int Count(const std::string& Text, const std::string& Part) {
        int count = 0;
        for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
            ++count;
        return count;
    }

    test::TempFolder FTemp;
    test::VendorServer FServer;
};

TEST_F(PeltoCliStationTest, CardsPluggedOneAfterAnotherAreEachUpdatedAndAnnounced) {
    const std::string base = FTemp.Path() + "/media";
    fs::create_directories(base);
    const std::string cards[] = {base + "/club1", base + "/club2", base + "/club3"};
    const TPeltoType kinds[] = {otRegular, otIGC, otPara3};
    const std::string kindWords[] = {"regular", "igc", "para3"};
    const char* const folders[] = {"pelto", "peltoigc", "pelto3"};
    test::CliProcess station(
        {"--station", "--interval", "1", "--done-command", "printenv PELTO_DEVICE PELTO_RESULT"},
        Environment(cards[0] + ":" + cards[1] + ":" + cards[2]), FTemp.Path());
    ASSERT_TRUE(station.WaitForOutput("PELTO_EVENT=station-started", 20s)) << station.Output();

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cards[i]);
        Plug(kinds[i], cards[i]);
        const std::string done = "PELTO_EVENT=done PELTO_DEVICE=" + cards[i];
        ASSERT_TRUE(station.WaitForOutput(done, 60s)) << station.Output();
        const std::string out = station.Output();
        EXPECT_EQ(test::ReadFile(cards[i] + "/UpdatePelto.exe"),
                  test::ReadFile(test::VendorServer::DemoContentFolder() + "/" + folders[i] +
                                 "/UpdatePelto.exe"))
            << out;
        EXPECT_EQ(FileExists(cards[i] + "/Radar/20240601.fln"), kinds[i] != otPara3);
        const std::string device = "PELTO_DEVICE=" + cards[i] + " PELTO_KIND=" + kindWords[i] + " ";
        EXPECT_TRUE(HasLine(out, {"PELTO_EVENT=update-ended " + device,
                                  " PELTO_UPDATE=software PELTO_RESULT=ok PELTO_BYTES="}))
            << out;
        EXPECT_TRUE(HasLine(out, {"PELTO_EVENT=done " + device, "software", "airspace",
                                  " PELTO_RESULT=updated PELTO_BYTES="}))
            << out;
        // Every byte written to the card counts: the installer, airspace and FlarmNet files.
        const int64_t written = FileSizeOf(cards[i] + "/UpdatePelto.exe") +
                                TreeSize(cards[i] + "/Airfields and Airspace") +
                                TreeSize(cards[i] + "/Radar") + TreeSize(cards[i] + "/Maps");
        EXPECT_TRUE(LineWith(out, {"PELTO_EVENT=done " + device})
                        .ends_with(" PELTO_BYTES=" + std::to_string(written)))
            << out;
        // The done command ran without a shell, with the event in its environment.
        EXPECT_TRUE(station.WaitForOutput("\n" + cards[i] + "\nupdated\n", 10s)) << out;
    }

    // Left plugged in, a card is not touched again; plugged in again, it is looked at anew.
    const std::string first = "PELTO_EVENT=found PELTO_DEVICE=" + cards[0] + " ";
    EXPECT_EQ(Count(station.Output(), first), 1) << station.Output();
    fs::rename(cards[0], cards[0] + ".out");
    ASSERT_TRUE(station.WaitForOutput("PELTO_EVENT=gone PELTO_DEVICE=" + cards[0], 20s));
    fs::rename(cards[0] + ".out", cards[0]);
    ASSERT_TRUE(test::WaitUntil([&] { return Count(station.Output(), first) == 2; }, 20s));
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            return Count(station.Output(), "PELTO_EVENT=done PELTO_DEVICE=" + cards[0] + " ") == 2;
        },
        30s))
        << station.Output();
    EXPECT_NE(station.Output().find("PELTO_RESULT=up-to-date"), std::string::npos)
        << station.Output();

    station.Signal(SIGTERM);
    const std::optional<int> status = station.Wait(20s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << station.Output();
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(station.Output().find("PELTO_EVENT=station-stopping"), std::string::npos);

    // What the station did last, one line per card.
    test::CliProcess status2({"--station-status"}, Environment(""), FTemp.Path() + "/state");
    ASSERT_TRUE(status2.Wait(20s).has_value());
    const std::string report = status2.Output();
    for (const std::string& card : cards) {
        EXPECT_EQ(Count(report, "PELTO_DEVICE=" + card + " "), 1) << report;
        // Each followed by the card's last update from its history.
        const size_t line = report.find("PELTO_DEVICE=" + card + " ");
        const size_t next = report.find('\n', line);
        EXPECT_TRUE(next != std::string::npos &&
                    report.compare(next + 1, 16, "  last update: 2") == 0 &&
                    report.find(" update: ok", next) < report.find('\n', next + 1))
            << report;
    }
    EXPECT_EQ(Count(report, "PELTO_EVENT=done"), 3) << report;
}

// A card's place is whatever its label made it: a trailing backslash stays part of it, and
// a line break or an escape sequence reaches neither the station's lines, a done command's
// environment, nor the name of a download folder.
TEST_F(PeltoCliStationTest, OddPlacesAreUpdatedAndNeverReachALineRaw) {
    const std::string base = FTemp.Path() + "/media";
    fs::create_directories(base);
    const std::string cards[] = {base + "/P7\\", base + "/P7", base + "/card\nPELTO_RESULT=ok",
                                 base + "/card\x1b]0;x\x07"};
    // Both "P7\\" and "P7" are there at once: neither may be taken for the other.
    Plug(otRegular, cards[0]);
    Plug(otIGC, cards[1]);
    Plug(otRegular, cards[2]);
    Plug(otRegular, cards[3]);
    test::CliProcess station(
        {"--station", "--interval", "1", "--done-command", "printenv PELTO_DEVICE PELTO_RESULT"},
        Environment(cards[0] + ":" + cards[1] + ":" + cards[2] + ":" + cards[3]), FTemp.Path());
    ASSERT_TRUE(test::WaitUntil(
        [&] { return Count(station.Output(), "PELTO_EVENT=done-command ") == 4; }, 90s))
        << station.Output();
    const std::string out = station.Output();
    for (const std::string& card : cards) {
        SCOPED_TRACE(card);
        const char* folder = card == cards[1] ? "peltoigc" : "pelto";
        EXPECT_EQ(test::ReadFile(card + "/UpdatePelto.exe"),
                  test::ReadFile(test::VendorServer::DemoContentFolder() + "/" + folder +
                                 "/UpdatePelto.exe"));
        EXPECT_EQ(PrintableText(card).find(".PELTO_RESULT=ok") != std::string::npos,
                  card == cards[2]);
    }
    EXPECT_EQ(Count(out, "PELTO_RESULT=updated "), 4) << out;
    // What the done command printed is all there is of each place: no line of its own.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.starts_with("PELTO_RESULT=")) << out;
        EXPECT_EQ(PrintableText(line), line) << out;
    }
    for (const auto& entry : fs::recursive_directory_iterator(FTemp.Path() + "/cache")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(PrintableText(name), name);
    }
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.Wait(20s).has_value()) << station.Output();
}

// With nothing plugged in the station's loop sleeps until something happens: it does not
// look every so often for what it is told anyway. What it is told (other programs' mounts
// on this machine, their devices) wakes plain pelto-cli alike, which runs beside it.
TEST_F(PeltoCliStationTest, IdleStationSleeps) {
    test::CliProcess station({"--station"}, Environment(""), FTemp.Path());
    const test::TempFolder outputs;
    test::CliProcess plain({}, Environment(""), outputs.Path());
    ASSERT_TRUE(station.WaitForOutput("PELTO_EVENT=station-started", 20s)) << station.Output();
    ASSERT_TRUE(test::WaitUntil([&] { return FServer.Requests().size() >= 2; }, 20s));
    const int64_t before = station.MainThreadWakeUps() - plain.MainThreadWakeUps();
    // Not a wait for anything: the time over which the wake-ups are counted. A loop that
    // looked every 100 ms would wake 30 times more; the end of the first pass is a few.
    std::this_thread::sleep_for(3s);
    const int64_t more = station.MainThreadWakeUps() - plain.MainThreadWakeUps() - before;
    EXPECT_LE(more, 6);
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.Wait(20s).has_value()) << station.Output();
}

// The done command comes from the station's settings file; one that fails, cannot start or
// hangs past its time limit is told as an event, and the station goes on.
TEST_F(PeltoCliStationTest, DoneCommandFromTheSettingsIsTimedAndItsEndTold) {
    struct TCase {
        const char* Command;
        const char* Result;
    };
    const TCase cases[] = {{"printenv PELTO_RESULT", "ok"},
                           {"false", "\"exit 1\""},
                           {"sleep 30", "\"killed after 1 s\""},
                           {"/nonexistent/lamp green", "\"could not run /nonexistent/lamp: "}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Command);
        const std::string card = FTemp.Path() + "/card" + std::to_string(i);
        FTemp.WriteFile("state/pelto-station/station.conf",
                        std::string("done-command = ") + cases[i].Command +
                            "  # a comment\ndone-timeout = 1\nmount = maybe\nno key here\n");
        Plug(otRegular, card);
        test::CliProcess station({"--station", "--interval", "1"}, Environment(card), FTemp.Path());
        const std::string told =
            "PELTO_EVENT=done-command PELTO_DEVICE=" + card + " PELTO_RESULT=" + cases[i].Result;
        EXPECT_TRUE(station.WaitForOutput(told, 60s)) << station.Output();
        station.Signal(SIGTERM);
        const std::optional<int> status = station.Wait(20s);
        ASSERT_TRUE(status.has_value()) << station.Output();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << station.Output();
    }
}

// A card pulled out while its update is under way keeps what it had: nothing half written.
TEST_F(PeltoCliStationTest, CardPulledDuringItsUpdateKeepsItsOldFile) {
    FServer.AddFault("/pelto/UpdatePelto.exe", "stall_ms=6000");
    const std::string card = FTemp.Path() + "/card";
    {
        const test::PeltoDriveFolder staged;
        staged.Install(otRegular);
        staged.WriteFile("UpdatePelto.exe", "the old installer");
        fs::copy(staged.Path(), card, fs::copy_options::recursive);
    }
    test::CliProcess station({"--station", "--interval", "1"}, Environment(card), FTemp.Path());
    ASSERT_TRUE(test::WaitUntil([&] { return InstallerAsked(); }, 30s)) << station.Output();
    // Pulled while the installer still downloads, once the small copies beside it are over:
    // a copy cut by the pull leaves its part on the card, where nobody can remove it.
    for (const char* update : {"PELTO_UPDATE=flarm", "PELTO_UPDATE=airspace"})
        ASSERT_TRUE(test::WaitUntil(
            [&] {
                return HasLine(station.Output(), {"PELTO_EVENT=update-ended", update});
            },
            30s))
            << update << "\n"
            << station.Output();
    fs::rename(card, card + ".pulled");
    ASSERT_TRUE(station.WaitForOutput("PELTO_EVENT=gone PELTO_DEVICE=" + card, 30s))
        << station.Output();
    // Its updates ended in failure, and it is announced so.
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return HasLine(station.Output(),
                           {"PELTO_EVENT=done PELTO_DEVICE=" + card + " ", "PELTO_RESULT=failed"});
        },
        30s))
        << station.Output();
    EXPECT_EQ(test::ReadFile(card + ".pulled/UpdatePelto.exe"), "the old installer");
    ExpectNothingHalfWritten(card + ".pulled");
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.Wait(15s).has_value()) << station.Output();
}

// SIGTERM in the middle of a download ends the station at once; the card is left as it was.
TEST_F(PeltoCliStationTest, TerminateDuringADownloadEndsCleanly) {
    FServer.AddFault("/pelto/UpdatePelto.exe", "stall_ms=30000");
    const std::string card = FTemp.Path() + "/card";
    Plug(otRegular, card);
    test::CliProcess station({"--station", "--interval", "1"}, Environment(card), FTemp.Path());
    ASSERT_TRUE(test::WaitUntil([&] { return InstallerAsked(); }, 30s)) << station.Output();
    ASSERT_TRUE(station.WaitForOutput("PELTO_EVENT=found PELTO_DEVICE=" + card, 5s));
    station.Signal(SIGTERM);
    const std::optional<int> status = station.Wait(15s);
    ASSERT_TRUE(status.has_value()) << "still running after SIGTERM\n" << station.Output();
    ASSERT_TRUE(WIFEXITED(*status)) << station.Output();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << station.Output();
    EXPECT_NE(station.Output().find("PELTO_EVENT=station-stopping"), std::string::npos);
    EXPECT_EQ(station.Output().find("PELTO_EVENT=done"), std::string::npos) << station.Output();
    EXPECT_FALSE(FileExists(card + "/UpdatePelto.exe"));
    ExpectNothingHalfWritten(card);
}

} // namespace
} // namespace pelto
