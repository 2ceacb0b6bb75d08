// The command-line front end against a vendor server that answers downloads with something
// other than the file.
#include "foundation/FileUtils.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <string>

namespace pelto {
namespace {

class PeltoCliHttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    }

    test::VendorServer FServer;
};

// The two cases swap the answers, so the installer and the FlarmNet file each meet both a 401 with
// a page as its body and a 304. The bodies are percent-encoded: %3Chtml%3E stands for an html tag.
TEST_F(PeltoCliHttpTest, ErrorAnswersNeverReachTheDevice) {
    const struct {
        const char* Name;
        const char* Installer;
        const char* FlarmNet;
    } cases[] = {
        {"401 and 304", "status=401&body=%3Chtml%3E%3Cbody%3ELogin%3C%2Fbody%3E%3C%2Fhtml%3E",
         "status=304"},
        {"304 and 401", "status=304", "status=401&body=%3Chtml%3EDenied%3C%2Fhtml%3E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The server is shared by the cases, so the faults of the one before are dropped first.
        FServer.Clear();
        FServer.AddFault("/pelto/UpdatePelto.exe", c.Installer);
        FServer.AddFault("/files/20240601.fln", c.FlarmNet);
        test::PeltoDriveFolder drive;
        drive.Install(otRegular);
        const std::string oldFlarmNet = drive.WriteFile("Radar/20230101.fln", "old FlarmNet data");

        // A new data folder for each case, so nothing stored by an earlier run can be used in this
        // one.
        const test::TempFolder data;
        const test::CliResult run =
            test::RunPeltoCli("--once --update", data.Path(), FServer.Url(), drive.Path());
        EXPECT_NE(run.Status, 0) << run.Output;
        EXPECT_FALSE(FileExistsNoCase(drive.Path(), "UpdatePelto.exe")) << run.Output;
        EXPECT_EQ(test::ReadFile(oldFlarmNet), "old FlarmNet data");
        // Together with the unchanged text above, one file means the old data stayed and nothing
        // was put beside it.
        EXPECT_EQ(ListFiles(drive.Path() + "/Radar", "*.fln").size(), 1u);
    }
}

} // namespace
} // namespace pelto
