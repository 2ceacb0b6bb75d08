// pelto-cli --station under systemd writes each event to the journal with its PELTO_* fields.
// The journal here is the test's own: in a mount namespace of this test program, its socket
// stands where systemd-journald's would, and the entries are read as journald reads them.
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelto {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using TEntry = std::map<std::string, std::string>;

// journald's native protocol: NAME=value lines, or NAME, a newline, a 64-bit little-endian
// length and the value, for values that hold a newline.
TEntry ParseEntry(const std::string& Data) {
    TEntry entry;
    size_t at = 0;
    while (at < Data.size()) {
        const size_t end = Data.find('\n', at);
        // Without a final newline, end is npos and the count is huge. substr cuts it to what is
        // left, so the last line is still read.
        const std::string head = Data.substr(at, end - at);
        const size_t equals = head.find('=');
        if (equals != std::string::npos) {
            // Only the first '=' splits, so a value may hold more of them: "MESSAGE=A=b" gives the
            // name MESSAGE and the value "A=b".
            entry[head.substr(0, equals)] = head.substr(equals + 1);
            at = end == std::string::npos ? Data.size() : end + 1;
            continue;
        }
        // The newline and the eight length bytes take nine bytes from end on. An entry cut short
        // before that ends the parse and keeps the fields read so far.
        if (end == std::string::npos || end + 9 > Data.size())
            break;
        uint64_t length = 0;
        // The lowest byte comes first in the data, so the loop starts from the last one: bytes 05
        // 01 and six zeros give 0x0105, or 261.
        for (int i = 7; i >= 0; --i)
            length = (length << 8) | static_cast<unsigned char>(Data[end + 1 + i]);
        if (end + 9 + length > Data.size())
            break;
        entry[head] = Data.substr(end + 9, length);
        // The value is followed by a newline of its own, which the last 1 steps over.
        at = end + 9 + length + 1;
    }
    return entry;
}

class PeltoCliStationJournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!FileExists(test::CliProcess::Program()))
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        if (::geteuid() != 0)
            GTEST_SKIP() << "a journal socket of the test's own needs root (a mount namespace)";
        if (!fs::is_directory("/run/systemd"))
            GTEST_SKIP() << "no /run/systemd to stand the journal's socket in";
        // Only this program and its children see the stand-in; the machine's journal (if
        // any) is left alone.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0)
            GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
        // This has to follow the unshare and the change to slave mounts above: only then does the
        // tmpfs cover /run/systemd for this program and its children alone.
        ASSERT_EQ(::mount("tmpfs", "/run/systemd", "tmpfs", 0, "mode=0755"), 0)
            << std::strerror(errno);
        fs::create_directories("/run/systemd/journal");
        // Datagrams keep their borders, so one recv yields one entry. Close-on-exec keeps the
        // station from inheriting the receiving end.
        FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "/run/systemd/journal/socket");
        ASSERT_EQ(::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
    }

    // This runs after a skipped SetUp too, when FSocket may still be -1.
    void TearDown() override {
        if (FSocket >= 0)
            ::close(FSocket);
    }

    // The entries that have arrived so far.
    const std::vector<TEntry>& Entries() {
        // A timeout of 0 makes poll only look: the loop takes what is queued and returns without
        // waiting, so a caller who expects a later entry must repeat the call.
        pollfd ready{FSocket, POLLIN, 0};
        std::string buffer(1 << 16, '\0');
        while (::poll(&ready, 1, 0) > 0) {
            const ssize_t got = ::recv(FSocket, buffer.data(), buffer.size(), 0);
            if (got <= 0)
                break;
            // Growing the vector can move its entries, so a pointer from an earlier Find is good
            // only until the next call of Entries or Find.
            FEntries.push_back(ParseEntry(buffer.substr(0, static_cast<size_t>(got))));
        }
        return FEntries;
    }

    // The first entry with these fields.
    const TEntry* Find(const TEntry& Fields) {
        // An entry may hold more fields than those asked for. The search goes in order of arrival,
        // over entries kept from earlier calls as well.
        for (const TEntry& entry : Entries()) {
            bool all = true;
            for (const auto& [name, value] : Fields) {
                const auto field = entry.find(name);
                all = all && field != entry.end() && field->second == value;
            }
            if (all)
                return &entry;
        }
        return nullptr;
    }

    int FSocket = -1;
    std::vector<TEntry> FEntries;
    test::TempFolder FTemp;
};

TEST_F(PeltoCliStationJournalTest, EachEventIsAnEntryWithItsFields) {
    test::VendorServer server;
    const std::string card = FTemp.Path() + "/club card";
    test::CliProcess station({"--station", "--interval", "1"},
                             {{"XDG_DATA_HOME", FTemp.Path() + "/data"},
                              {"XDG_STATE_HOME", FTemp.Path() + "/state"},
                              {"XDG_CONFIG_HOME", FTemp.Path() + "/config"},
                              {"XDG_CACHE_HOME", FTemp.Path() + "/cache"},
                              {"PELTO_VENDOR_URL", server.Url()},
                              {"PELTO_DRIVES", card},
                              {"PELTO_RAPI_LIBRARY", "/nonexistent"}},
                             FTemp.Path());
    ASSERT_TRUE(station.WaitForOutput("PELTO_EVENT=station-started", 20s)) << station.Output();
    {
        // The card is built elsewhere, copied beside its place and renamed, so the station, which
        // looks every second, finds it whole or not at all.
        const test::PeltoDriveFolder staged;
        staged.Install(otRegular);
        fs::copy(staged.Path(), card + ".tmp", fs::copy_options::recursive);
        fs::rename(card + ".tmp", card);
    }
    // The blank after "done" keeps a longer event name such as done-command from matching.
    ASSERT_TRUE(station.WaitForOutput("PELTO_EVENT=done ", 60s)) << station.Output();

    const TEntry* done = nullptr;
    // Output and journal are separate channels, so the entry is waited for even though its line
    // has been seen.
    ASSERT_TRUE(test::WaitUntil([&] {
        done = Find({{"PELTO_EVENT", "done"}});
        return done != nullptr;
    })) << station.Output();
    const TEntry& fields = *done;
    EXPECT_EQ(fields.at("SYSLOG_IDENTIFIER"), "pelto-station");
    EXPECT_EQ(fields.at("PELTO_DEVICE"), card); // a blank in it stays as it is
    EXPECT_EQ(fields.at("PELTO_KIND"), "regular");
    // The version after the update; the found entry checked below still carries 1.0.
    EXPECT_EQ(fields.at("PELTO_VERSION"), "6.12");
    EXPECT_EQ(fields.at("PELTO_RESULT"), "updated");
    EXPECT_NE(fields.at("PELTO_UPDATE").find("software"), std::string::npos);
    EXPECT_NE(fields.at("PELTO_BYTES"), "");
    EXPECT_NE(fields.at("MESSAGE").find("PELTO_EVENT=done"), std::string::npos);
    // This may move the entries, so fields must not be used from here on. The lookup does not wait
    // either: it counts on the update's entry having come before the done one.
    const TEntry* software = Find(
        {{"PELTO_EVENT", "update-ended"}, {"PELTO_UPDATE", "software"}, {"PELTO_DEVICE", card}});
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(software->at("PELTO_RESULT"), "ok");
    const std::string installer =
        test::ReadFile(test::VendorServer::DemoContentFolder() + "/pelto/UpdatePelto.exe");
    EXPECT_EQ(software->at("PELTO_BYTES"), std::to_string(installer.size()));
    EXPECT_NE(Find({{"PELTO_EVENT", "found"}, {"PELTO_VERSION", "1.0"}}), nullptr);

    station.Signal(SIGTERM);
    ASSERT_TRUE(station.Wait(20s).has_value()) << station.Output();
    // The station has ended by now and whatever it sent is already queued, so a single look is
    // enough.
    EXPECT_NE(Find({{"PELTO_EVENT", "station-stopping"}}), nullptr);
}

} // namespace
} // namespace pelto
