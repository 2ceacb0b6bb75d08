// A device whose software folder or executable is a symbolic link is refused, since a link
// on a device could name any file of this computer; the log says why, and a repair keeps to
// the same rule and writes nothing through the link.
#include "foundation/FileUtils.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pelto::test {
namespace {

namespace fs = std::filesystem;

size_t Occurrences(const std::string& Text, const std::string& Part) {
    size_t count = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++count;
    return count;
}

TEST(PeltoCliLinkedDeviceTest, RefusedWithOneLineThatSaysWhy) {
    if (!PeltoCliBuilt())
        GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    VendorServer server;
    for (const bool linkedFolder : {true, false}) {
        SCOPED_TRACE(linkedFolder ? "2577 a link" : "2577/MSOARIX.EXE a link");
        const TempFolder home;
        PeltoDriveFolder outside;
        outside.Install(otRegular);
        const std::string executable = ReadFile(outside.Path() + "/2577/MSOARIX.EXE");
        PeltoDriveFolder drive;
        drive.WriteMarker();
        const std::string link = drive.Path() + (linkedFolder ? "/2577" : "/2577/MSOARIX.EXE");
        if (linkedFolder) {
            fs::create_directory_symlink(outside.Path() + "/2577", link);
        } else {
            fs::create_directories(drive.Path() + "/2577");
            fs::create_symlink(outside.Path() + "/2577/MSOARIX.EXE", link);
        }
        const std::string why =
            drive.Path() + " is not taken for a Pelto: " + link + " is a symbolic link";

        // One pass, one line.
        const CliResult run =
            RunPeltoCli("--once --verbose", home.Path(), server.Url(), drive.Path());
        EXPECT_EQ(run.Status, 3) << run.Output; // no device
        EXPECT_EQ(Occurrences(run.Errors, why), 1u) << run.Errors;

        const CliResult repair =
            RunPeltoCli("--once --verbose --repair regular --device " + drive.Path(), home.Path(),
                        server.Url(), drive.Path());
        EXPECT_NE(repair.Output.find("Repair failed, or nothing needed repair"), std::string::npos)
            << repair.Output;
        EXPECT_NE(repair.Errors.find(link + " is a symbolic link"), std::string::npos)
            << repair.Errors;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadFile(outside.Path() + "/2577/MSOARIX.EXE"), executable);
    }
}

} // namespace
} // namespace pelto::test
