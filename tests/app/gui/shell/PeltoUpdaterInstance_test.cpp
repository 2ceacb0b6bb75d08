// One copy of the windowed program at a time: real processes of the built program on the
// offscreen platform.
#include "tests/support/GuiProcess.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

class PeltoUpdaterInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FServer.UseAsVendor();
        std::filesystem::create_directories(LogFolder());
        std::filesystem::create_directories(RuntimeFolder());
        ::chmod(RuntimeFolder().c_str(), 0700);
        std::filesystem::create_directories(SharedFolder());
        ::chmod(SharedFolder().c_str(), 01777);
    }

    std::string LogFolder() const { return FTemp.Path() + "/data/Halvane/Pelto Updater/Logs"; }
    std::string RuntimeFolder() const { return FTemp.Path() + "/run"; }
    std::string Log() const { return ReadFile(LogFolder() + "/main.log"); }
    size_t Count(const std::string& Text) const {
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find(Text); at != std::string::npos; at = log.find(Text, at + 1))
            ++count;
        return count;
    }

    // "-postinst": a newer program a server may offer is never installed from a test.
    // Without RuntimeDir, XDG_RUNTIME_DIR is unset (empty), as in a session without one.
    std::unique_ptr<GuiProcess> Start(const std::vector<std::string>& Arguments = {"-postinst"},
                                      bool RuntimeDir = true) {
        std::vector<std::string> command{GuiProcess::PeltoUpdater()};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        return std::make_unique<GuiProcess>(
            command,
            std::map<std::string, std::string>{
                {"QT_QPA_PLATFORM", "offscreen"},
                {"XDG_DATA_HOME", FTemp.Path() + "/data"},
                {"XDG_CONFIG_HOME", FTemp.Path() + "/data"},
                {"XDG_STATE_HOME", FTemp.Path() + "/data"},
                {"XDG_RUNTIME_DIR", RuntimeDir ? RuntimeFolder() : ""},
                {"XDG_CACHE_HOME", CacheFolder()},
                {"HOME", FTemp.Path() + "/home"},
                {"TMPDIR", SharedFolder()},
                {"PELTO_DRIVES", FTemp.Path() + "/none"}},
            Output());
    }
    std::string Output() const { return FTemp.Path() + "/output.txt"; }
    std::string CacheFolder() const { return FTemp.Path() + "/home/.cache"; }
    std::string FallbackFolder() const { return CacheFolder() + "/pelto-updater"; }
    // The shared temporary folder, open to every user as /tmp is.
    std::string SharedFolder() const { return FTemp.Path() + "/tmp"; }

    bool WaitForLog(const std::string& Text, size_t Times = 1) {
        return WaitUntil([&] { return Count(Text) >= Times; }, 30s);
    }

    TempFolder FTemp;
    VendorServer FServer;
};

// A second start asks the running copy to show its window and ends with 0; the first goes
// on. The second's own switches play no part.
TEST_F(PeltoUpdaterInstanceTest, SecondStartShowsTheFirstAndEnds) {
    auto first = Start();
    ASSERT_TRUE(WaitForLog("Main window: shown")) << Log();
    ASSERT_TRUE(WaitUntil(
        [&] { return std::filesystem::exists(RuntimeFolder() + "/PELTOTRAYWINDOW"); }, 30s));
    auto second = Start({"-startup"});
    const std::optional<int> status = second->Wait(30s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(WaitForLog("Main window: shown", 2)) << Log();
    EXPECT_EQ(Count("Restore request received"), 1u);
    EXPECT_EQ(Count("in the tray"), 0u);
    EXPECT_EQ(Count("minimised"), 0u);
    EXPECT_TRUE(first->Running());
}

// The lock of a copy that died does not keep the next one from starting.
TEST_F(PeltoUpdaterInstanceTest, AStaleLockDoesNotBlock) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // A process id that no process has.
    std::ofstream(RuntimeFolder() + "/PELTOTRAY.lock") << "2147483000\nPeltoUpdater\n"
                                                       << host << "\n";
    std::ofstream(RuntimeFolder() + "/PELTOTRAYWINDOW") << "left over";
    auto first = Start();
    ASSERT_TRUE(WaitForLog("Main window: shown")) << Log();
    EXPECT_TRUE(first->Running());
    // And it answers a second start.
    auto second = Start();
    const std::optional<int> status = second->Wait(30s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(WaitForLog("Restore request received")) << Log();
}

// Without a runtime folder, another user who got to the shared temporary folder first (a
// live lock there, a socket listening for the restore request, a runtime folder of theirs
// under the user's name) neither blocks the start nor hears the restore request: the lock
// and the socket live in a folder of the user's alone.
TEST_F(PeltoUpdaterInstanceTest, WithoutARuntimeFolderTheSharedFolderIsNeverUsed) {
    // Another user's copy: a live process holds the lock, and a socket listens.
    GuiProcess squatter({"/bin/sleep", "600"}, {}, FTemp.Path() + "/squatter.txt");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string lock = SharedFolder() + "/PELTOTRAY.lock";
    const std::string planted = std::to_string(squatter.Pid()) + "\nsleep\n" + host + "\n";
    std::ofstream(lock) << planted;
    const std::string socket = SharedFolder() + "/PELTOTRAYWINDOW";
    GuiProcess listener({"/usr/bin/python3", "-c",
                         "import socket,sys\n"
                         "s=socket.socket(socket.AF_UNIX)\ns.bind(sys.argv[1])\ns.listen(5)\n"
                         "while True:\n"
                         " c,_=s.accept()\n"
                         " open(sys.argv[1]+'.heard','a').write(c.recv(64).decode())\n"
                         " c.sendall(b'1\\n')\n",
                         socket},
                        {}, FTemp.Path() + "/listener.txt");
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); }, 30s));
    // A runtime folder under this user's name that is not this user's.
    const std::string squatted = SharedFolder() + "/runtime-" + ::getpwuid(::geteuid())->pw_name;
    std::filesystem::create_directories(squatted);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
    }

    auto first = Start({"-postinst"}, false);
    ASSERT_TRUE(WaitForLog("Main window: shown")) << Log() << ReadFile(Output());
    EXPECT_TRUE(first->Running());
    ASSERT_TRUE(WaitUntil(
        [&] { return std::filesystem::exists(FallbackFolder() + "/PELTOTRAYWINDOW"); }, 30s));
    struct stat folder {};
    ASSERT_EQ(::lstat(FallbackFolder().c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(FallbackFolder() + "/PELTOTRAY.lock"));

    // A second start reaches the first, not the listener.
    auto second = Start({"-startup"}, false);
    const std::optional<int> status = second->Wait(30s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(WaitForLog("Restore request received")) << Log();
    EXPECT_FALSE(std::filesystem::exists(socket + ".heard"));
    EXPECT_EQ(ReadFile(lock), planted);
    EXPECT_TRUE(std::filesystem::is_empty(squatted));
}

// A fallback folder that is a link, another user's or open to others is not used: the start
// says so and ends, and nothing is written where the link points.
TEST_F(PeltoUpdaterInstanceTest, AFallbackFolderNotOfTheUsersAloneIsRefused) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
    };
    const std::string elsewhere = FTemp.Path() + "/elsewhere";
    const Case cases[] = {
        {"a link",
         [&] {
             std::filesystem::create_directories(elsewhere);
             ::chmod(elsewhere.c_str(), 0700);
             std::filesystem::create_directory_symlink(elsewhere, FallbackFolder());
         }},
        {"open to others",
         [&] {
             std::filesystem::create_directories(FallbackFolder());
             ::chmod(FallbackFolder().c_str(), 0777);
         }},
        {"another user's",
         [&] {
             std::filesystem::create_directories(FallbackFolder());
             ::chmod(FallbackFolder().c_str(), 0700);
             if (root) {
                 ASSERT_EQ(::chown(FallbackFolder().c_str(), 65534, 65534), 0);
             }
         }},
    };
    for (const Case& c : cases) {
        if (!root && std::string(c.Name) == "another user's")
            continue; // only root can give a folder away
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(CacheFolder());
        std::filesystem::remove(Output());
        std::filesystem::create_directories(CacheFolder());
        c.Prepare();
        auto start = Start({"-postinst"}, false);
        const std::optional<int> status = start->Wait(30s);
        ASSERT_TRUE(status && WIFEXITED(*status)) << ReadFile(Output());
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_NE(ReadFile(Output()).find("is a folder of this user's alone"), std::string::npos)
            << ReadFile(Output());
        EXPECT_EQ(Count("Main window: shown"), 0u);
        EXPECT_FALSE(std::filesystem::exists(elsewhere + "/PELTOTRAY.lock"));
        EXPECT_FALSE(std::filesystem::exists(SharedFolder() + "/PELTOTRAY.lock"));
    }
}

} // namespace
} // namespace pelto::test
