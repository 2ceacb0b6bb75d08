// Interrupting pelto-cli while it works: it stops cleanly and starts nothing new.
#include "foundation/FileUtils.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace pelto {
namespace {

using namespace std::chrono_literals;

TEST(PeltoCliStopTest, InterruptDuringASlowInstallerDownloadEndsCleanly) {
    if (!FileExists(test::CliProcess::Program()))
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    test::TempFolder temp;
    test::VendorServer server;
    server.AddFault("/pelto/UpdatePelto.exe", "stall_ms=30000");
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--once"}, std::vector<std::string>{"--once", "--update"}}) {
        SCOPED_TRACE(arguments.back());
        server.Clear();
        server.AddFault("/pelto/UpdatePelto.exe", "stall_ms=30000");
        test::CliProcess cli(arguments,
                             {{"XDG_DATA_HOME", temp.Path() + "/data"},
                              {"PELTO_VENDOR_URL", server.Url()},
                              {"PELTO_DRIVES", drive.Path()},
                              {"PELTO_RAPI_LIBRARY", "/nonexistent"}},
                             temp.Path());
        auto installerAsked = [&] {
            const auto requests = server.Requests();
            return std::find(requests.begin(), requests.end(), "GET /pelto/UpdatePelto.exe -") !=
                   requests.end();
        };
        test::WaitUntil(installerAsked, 20s);
        ASSERT_TRUE(installerAsked()) << cli.Output();

        cli.Signal(SIGINT);
        const std::optional<int> status = cli.Wait(20s);
        ASSERT_TRUE(status.has_value()) << "still running after the interrupt";
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n"
                                        << cli.Output() << cli.Errors();
        EXPECT_NE(cli.Output().find("Interrupted; stopping."), std::string::npos) << cli.Output();
        const auto requests = server.Requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(),
                             "GET /PeltoUpdater/2.4/pelto-updater.deb -"),
                  0);
        EXPECT_FALSE(FileExists(drive.Path() + "/UpdatePelto.exe"));
    }
}

} // namespace
} // namespace pelto
