// One copy of the windowed program at a time: real processes of the built program on the
// offscreen platform.
#include "tests/support/GuiProcess.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    std::unique_ptr<GuiProcess> Start(const std::vector<std::string>& Arguments = {"-postinst"}) {
        std::vector<std::string> command{GuiProcess::PeltoUpdater()};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        return std::make_unique<GuiProcess>(
            command,
            std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "offscreen"},
                                               {"XDG_DATA_HOME", FTemp.Path() + "/data"},
                                               {"XDG_RUNTIME_DIR", RuntimeFolder()},
                                               {"PELTO_DRIVES", FTemp.Path() + "/none"}},
            FTemp.Path() + "/output.txt");
    }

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

} // namespace
} // namespace pelto::test
