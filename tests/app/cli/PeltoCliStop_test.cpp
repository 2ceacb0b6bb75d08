// Interrupting pelto-cli while it works: it stops cleanly and starts nothing new.
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/RapiEmulator.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

namespace pelto {
namespace {

using namespace std::chrono_literals;

// Starts pelto-cli as a child process, waits for proof that it is caught in a slow or endless
// call, then signals it and checks how it ends. One test stalls a download at the vendor server,
// the other hangs a device read in the emulator. The signal must come after that proof, or the
// test would only show an ordinary stop. Every wait has a limit, so a program that hangs fails the
// test instead of blocking it.
TEST(PeltoCliStopTest, InterruptDuringASlowInstallerDownloadEndsCleanly) {
    if (!FileExists(test::CliProcess::Program()))
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    test::TempFolder temp;
    test::VendorServer server;
    server.AddFault("/pelto/UpdatePelto.exe", "stall_ms=30000");
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);

    // A plain --once fetches the installer too, so both forms must survive the interrupt.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--once"}, std::vector<std::string>{"--once", "--update"}}) {
        SCOPED_TRACE(arguments.back());
        // The second round must see its own requests: an old one would satisfy installerAsked
        // before the new process had asked for anything. The fault is set after the clear so that
        // it holds for this round.
        server.Clear();
        server.AddFault("/pelto/UpdatePelto.exe", "stall_ms=30000");
        test::CliProcess cli(arguments,
                             {{"XDG_DATA_HOME", temp.Path() + "/data"},
                              {"XDG_CONFIG_HOME", temp.Path() + "/data"},
                              {"XDG_STATE_HOME", temp.Path() + "/data"},
                              {"XDG_CACHE_HOME", temp.Path() + "/data"},
                              {"PELTO_VENDOR_URL", server.Url()},
                              {"PELTO_DRIVES", drive.Path()},
                              {"PELTO_RAPI_LIBRARY", "/nonexistent"}},
                             temp.Path());
        auto installerAsked = [&] {
            const auto requests = server.Requests();
            return std::find(requests.begin(), requests.end(), "GET /pelto/UpdatePelto.exe -") !=
                   requests.end();
        };
        // The result of the wait is not used; the next line asks again, so a timeout fails there
        // with the program's output.
        test::WaitUntil(installerAsked, 20s);
        ASSERT_TRUE(installerAsked()) << cli.Output();

        cli.Signal(SIGINT);
        // The limit of 20 s is shorter than the 30 s stall, so a program that merely sat out the
        // download would fail here.
        const std::optional<int> status = cli.Wait(20s);
        ASSERT_TRUE(status.has_value()) << "still running after the interrupt";
        // The value is a raw wait status. WIFEXITED tells a program that ended by itself from one
        // that SIGINT killed.
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n"
                                        << cli.Output() << cli.Errors();
        EXPECT_NE(cli.Output().find("Interrupted; stopping."), std::string::npos) << cli.Output();
        const auto requests = server.Requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(),
                             "GET /PeltoUpdater/2.4/pelto-updater.deb -"),
                  0);
        // Matters in the --update round: an installer cut short must not reach the device.
        EXPECT_FALSE(FileExists(drive.Path() + "/UpdatePelto.exe"));
    }
}

// A device file that never answers keeps the connection thread in a Remote API call for
// ever. The first interrupt still ends the program within its bound; a second SIGINT or
// SIGTERM ends it at once.
TEST(PeltoCliStopTest, ADeviceThatNeverAnswersDoesNotKeepTheProgramAlive) {
    if (!FileExists(test::CliProcess::Program()))
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    struct Case {
        const char* Name;
        std::vector<int> Signals;
        int Status;
        const char* Said;
        std::chrono::seconds Within;
    };
    // A lone interrupt may take the program's own 10 s, so 20 s are allowed. A second signal must
    // end it within 3 s, well below that bound, so an ignored one is noticed. The status is then
    // 128 plus the last signal: 130 for SIGINT, 143 for SIGTERM.
    const Case cases[] = {
        {"one interrupt", {SIGINT}, 1, "Not stopped within 10 s", 20s},
        {"interrupt twice", {SIGINT, SIGINT}, 128 + SIGINT, "Interrupted again; ending now.", 3s},
        {"interrupt, then terminate",
         {SIGINT, SIGTERM},
         128 + SIGTERM,
         "Interrupted again; ending now.",
         3s},
    };
    test::VendorServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempFolder temp;
        test::TempFolder flash;
        flash.WriteFile("2577/MSOARIX.EXE", test::ReadFile(test::PlaceholderBuild("mSoarix")));
        // The drives folder stays empty, which leaves the emulated device as the only one to find.
        std::filesystem::create_directories(temp.Path() + "/drives");
        std::filesystem::create_directories(temp.Path() + "/data/Halvane/Pelto Updater/Logs");
        test::CliProcess cli({"--once", "--update"},
                             {{"XDG_DATA_HOME", temp.Path() + "/data"},
                              {"PELTO_VENDOR_URL", server.Url()},
                              {"PELTO_DRIVES", temp.Path() + "/drives"},
                              {"PELTO_RAPI_LIBRARY", test::RapiEmulatorPath()},
                              {"PELTO_RAPI_EMU_ROOT", flash.Path()},
                              {"PELTO_RAPI_EMU_HANG_READS", "1"}},
                             temp.Path());
        // The emulator reports the hang on the error stream. From then on the connection thread is
        // stuck, which is the state under test.
        ASSERT_TRUE(test::WaitUntil(
            [&] { return cli.Errors().find("CeReadFile hangs") != std::string::npos; }, 30s))
            << cli.Output() << cli.Errors();

        cli.Signal(c.Signals[0]);
        // The first signal must be acknowledged before the next is sent, since two equal signals
        // still pending would merge into one.
        ASSERT_TRUE(cli.WaitForOutput("Interrupted; stopping.", 10s)) << cli.Output();
        const auto interrupted = std::chrono::steady_clock::now();
        // Starts at 1 because the first signal is already sent; the case with one signal skips the
        // loop.
        for (size_t i = 1; i < c.Signals.size(); ++i)
            cli.Signal(c.Signals[i]);
        const std::optional<int> status = cli.Wait(c.Within);
        ASSERT_TRUE(status.has_value())
            << "still running " << c.Within.count() << " s after " << cli.Output();
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), c.Status) << cli.Output();
        EXPECT_NE(cli.Output().find(c.Said), std::string::npos) << cli.Output();
        // Shows that the program used its waiting time and did not give up early. The limit is 9 s
        // and not 10, because this clock starts only after the message was seen, a little later
        // than the program's own.
        if (c.Signals.size() == 1) {
            EXPECT_GE(std::chrono::steady_clock::now() - interrupted, 9s);
        }
        // The device was only read: nothing was written to it.
        EXPECT_EQ(ListFiles(flash.Path(), "*.*").size(), 1u);
    }
}

} // namespace
} // namespace pelto
