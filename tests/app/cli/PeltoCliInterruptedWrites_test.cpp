// The command-line front end writing onto a card whose writes a signal may interrupt: a
// medium served by a program (FUSE, as exFAT often is) answers such a write EINTR, and the
// writer must repeat it.
#include "tests/support/MissingTool.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/SlowDrive.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace pelto::test {
namespace {

using namespace std::chrono_literals;

// Every kind of write: the installer and FlarmNet through the copy with progress, the
// airspace regions through the plain copy.
TEST(PeltoCliInterruptedWritesTest, InterruptedWritesAreRepeated) {
    if (!PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    SlowDrive drive(0ms, 2);
    if (!drive.Mounted())
        PELTO_SKIP_OR_FAIL(drive.ToolMissing()) << drive.SkipReason();
    drive.Install(otRegular);

    const TempFolder home;
    const VendorServer server;
    const CliResult run = RunPeltoCli("--once --update", home.Path(), server.Url(), drive.Path());
    const std::string device = "Pelto (" + drive.Path() + "/)";
    for (const char* kind : {"software", "airspace", "flarm"}) {
        SCOPED_TRACE(kind);
        EXPECT_NE(run.Output.find(std::string(kind) + " update of " + device + " finished"),
                  std::string::npos)
            << run.Output;
    }
    const std::string demo = VendorServer::DemoContentFolder();
    EXPECT_EQ(ReadFile(drive.Path() + "/UpdatePelto.exe"),
              ReadFile(demo + "/pelto/UpdatePelto.exe"));
    EXPECT_EQ(
        ReadFile(drive.Path() + "/Airfields and Airspace/Soarix Cloud/Germany_2024-06-01.cub"),
        ReadFile(demo + "/airspace/Germany_2024-06-01.cub"));
    EXPECT_EQ(run.Status, 0) << run.Output;
}

} // namespace
} // namespace pelto::test
