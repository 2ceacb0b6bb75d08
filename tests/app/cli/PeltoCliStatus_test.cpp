// What pelto-cli --once tells a script: a check that could not run is no success, and
// --device speaks of one device alone.
#include "foundation/FileUtils.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

// Runs the built pelto-cli against a local vendor server and folders that play devices, and judges
// it by its exit status and printed text. Each test gets a data folder and a server of its own
// from the fixture. Run takes the vendor address as an argument, since one case needs an address
// where nothing answers.
class PeltoCliStatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
    }

    test::CliResult Run(const std::string& Arguments, const std::string& Drives,
                        const std::string& VendorUrl) {
        return test::RunPeltoCli(Arguments, FTemp.Path(), VendorUrl, Drives);
    }

    test::TempFolder FTemp;
    test::VendorServer FServer;
};

TEST_F(PeltoCliStatusTest, RowsThatCouldNotBeCheckedSayItAndSoDoesTheStatus) {
    struct Case {
        const char* Name;
        const char* FaultPath; // empty: the vendor's servers cannot be reached at all
        std::vector<std::string> Unchecked;
    };
    const Case cases[] = {
        {"unreachable", "", {"software", "airspace", "flarm"}},
        {"airspace catalogue refused", "/airspace/airspaces.txt", {"airspace"}},
        {"flarmnet page missing", "/files/lxfile.php", {"flarm"}},
        {"version list refused", "/current_versions.tmpl", {"software"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one server, so it is cleared first: a fault left over could give a case
        // its status 5 for the wrong file.
        FServer.Clear();
        std::string url = FServer.Url();
        if (*c.FaultPath)
            FServer.AddFault(c.FaultPath, "status=404");
        else
            url = "http://127.0.0.1:1"; // nothing listens there
        // A new device for each case, because --update installs what it can and a used one would
        // start partly updated.
        test::PeltoDriveFolder drive;
        drive.Install(otRegular);

        const test::CliResult run = Run("--once --update", drive.Path(), url);
        // One failed kind is enough for 5, even when the other kinds could be checked.
        EXPECT_EQ(run.Status, 5) << run.Output;
        for (const std::string& kind : c.Unchecked) {
            EXPECT_NE(run.Output.find(kind + ": could not check"), std::string::npos)
                << kind << "\n"
                << run.Output;
            // A failed check must not read as good news, so the row may not claim both.
            EXPECT_EQ(run.Output.find(kind + ": up to date"), std::string::npos) << kind << "\n"
                                                                                 << run.Output;
        }
    }
}

TEST_F(PeltoCliStatusTest, HelpNamesEveryStatus) {
    const test::CliResult help = Run("--help", "", FServer.Url());
    EXPECT_EQ(help.Status, 0);
    // The spaces around the digit are part of the match, which ties each number to its meaning.
    for (const char* line : {"  0  done", "  1  an update", "  2  the command line",
                             "  3  no device", "  4  updates available", "  5  could not check",
                             "  7  a newer Pelto Updater is published"})
        EXPECT_NE(help.Output.find(line), std::string::npos) << line;
}

TEST_F(PeltoCliStatusTest, DeviceOptionSpeaksOfThatDeviceAlone) {
    test::PeltoDriveFolder chosen, other;
    chosen.Install(otRegular);
    other.Install(otIGC);
    const test::CliResult run = Run("--once --update --device " + chosen.Path(),
                                    chosen.Path() + ":" + other.Path(), FServer.Url());
    // The other device still has updates waiting, yet the status is 0 and not 4.
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(FileExists(chosen.Path() + "/UpdatePelto.exe"));
    EXPECT_FALSE(FileExists(other.Path() + "/UpdatePelto.exe")); // left pending

    // An existing folder that is not among the drives gives 3, although a device with pending
    // updates is listed.
    const test::TempFolder nowhere;
    EXPECT_EQ(Run("--once --device " + nowhere.Path(), other.Path(), FServer.Url()).Status, 3);
}

} // namespace
} // namespace pelto
