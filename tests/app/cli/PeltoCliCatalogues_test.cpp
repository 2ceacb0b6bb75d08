// Hostile catalogues as a user meets them: the real command-line program against the local
// vendor server, whose content a test changes, and a folder playing a Pelto.
#include "foundation/FileUtils.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace pelto {
namespace {

namespace fs = std::filesystem;

// Each test serves its own copy of the demo content, so it can change the vendor's files before a
// run without touching those of other tests.
class PeltoCliCataloguesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here also keeps the test body from running, so no body meets an FServer that is
        // still null.
        if (!test::PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        fs::copy(test::VendorServer::DemoContentFolder(), Site(), fs::copy_options::recursive);
        fs::create_directories(LogFolder());
        FServer = std::make_unique<test::VendorServer>(Site());
    }
    std::string Site() const { return FTemp.Path() + "/site"; }
    std::string LogFolder() const { return FTemp.Path() + "/data/Halvane/Pelto Updater/Logs"; }
    std::string LogText() const { return test::ReadFile(LogFolder() + "/main.log"); }

    // Runs the program with its own data folder (logging on), the server and Drives.
    std::string Run(const std::string& Arguments, const std::string& Drives) {
        const test::CliResult run =
            test::RunPeltoCli(Arguments, FTemp.Path(), FServer->Url(), Drives);
        // Only a run that did not end is caught here. Other exit codes pass, because these tests
        // judge the output, the log and the files.
        EXPECT_NE(run.Status, -1) << "did not end in time";
        return run.Output;
    }

    test::TempFolder FTemp;
    // Declared after FTemp, so it is destroyed first: the server is gone before the folder it
    // serves.
    std::unique_ptr<test::VendorServer> FServer;
};

// The page links an .exe where a .fln is expected. The server does hold that file, so a missing
// download cannot be what keeps it off the device.
TEST_F(PeltoCliCataloguesTest, AFlarmNetPageNamingAnotherFileLeavesTheRadarFolderAlone) {
    FTemp.WriteFile("site/files/lxfile.php", "<p><a href=\"99999999.exe\">latest</a></p>\n");
    FTemp.WriteFile("site/files/99999999.exe", "MZ not a FlarmNet file");
    test::PeltoDriveFolder drive;
    drive.Install(otIGC);
    drive.WriteFile("Radar/20130515.fln", "old");
    drive.WriteFile("Radar/20120101.fln", "older");

    const std::string output =
        Run("--once --update=flarm --device " + drive.Path() + "/", drive.Path());
    EXPECT_EQ(test::ReadFile(drive.Path() + "/Radar/20130515.fln"), "old") << output;
    EXPECT_EQ(test::ReadFile(drive.Path() + "/Radar/20120101.fln"), "older");
    // The pattern is not limited to .fln, so a copied 99999999.exe would make this three.
    EXPECT_EQ(ListFiles(drive.Path() + "/Radar", "*.*").size(), 2u);
    EXPECT_NE(LogText().find("No latest FlarmNet file: the FlarmNet page names \"99999999.exe\""),
              std::string::npos)
        << LogText();
}

// About 150,000 lines of up to 27 bytes, each pointing out of its folder with "../". A log below
// 64 KiB leaves less than half a byte for each, so refusals have to be summed up and not logged
// one by one.
TEST_F(PeltoCliCataloguesTest, ACatalogueOfRefusedLinesBarelyGrowsTheLog) {
    std::string catalogue;
    // The size so far makes each name different: the first line is "../0_2024-06-01.cub", 21 bytes
    // with its line end, so the second starts with "../21_".
    while (catalogue.size() < 4000000)
        catalogue += "../" + std::to_string(catalogue.size()) + "_2024-06-01.cub\r\n";
    // The one good line comes last, so "airspace: available" shows that the refused lines did not
    // end the reading.
    FTemp.WriteFile("site/airspace/airspaces.txt", catalogue + "Alps_2024-06-01.cub\r\n");
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);

    const std::string output = Run("--once --no-download", drive.Path());
    EXPECT_NE(output.find("airspace: available"), std::string::npos) << output;
    const std::string log = LogText();
    EXPECT_LT(log.size(), 64u * 1024) << log.substr(0, 2000);
    EXPECT_NE(log.find(" more lines refused"), std::string::npos) << log.substr(0, 2000);
}

// One line of megabytes in a catalogue and a version value of megabytes: every log line
// stays within its bound and says it was cut, refresh after refresh.
TEST_F(PeltoCliCataloguesTest, HugeCatalogueTextsMakeBoundedLogLines) {
    // That is 4,190,208 sevens. The 4096 bytes left below 4 MiB hold the rest of either file; in
    // the airspace list this is 38 bytes.
    const std::string huge((4 << 20) - 4096, '7'); // within a catalogue's size limit
    FTemp.WriteFile("site/airspace/airspaces.txt",
                    huge + "_2024-06-01.cub\r\nAlps_2024-06-01.cub\r\n");
    FTemp.WriteFile("site/current_versions.tmpl", "current_version_pelto = \"6.12\";\n"
                                                  "current_version_pelto3 = \"6.10\";\n"
                                                  "current_version_peltoigc = \"6.11\";\n"
                                                  "current_version_peltotray = \"" +
                                                      huge + "\";\n");
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);

    // Both runs write to the same log, so the size limit below covers the two together.
    for (int run = 0; run < 2; ++run)
        Run("--once --no-download", drive.Path());
    const std::string log = LogText();
    EXPECT_LT(log.size(), 256u * 1024) << log.substr(0, 2000);
    // Sevens directly before the mark show that the start of the text was kept and its end cut.
    EXPECT_NE(log.find("777 [cut: "), std::string::npos) << log.substr(0, 4000);
    size_t longest = 0;
    // Measures each line without its "\r\n": "ab\r\n" found at 0 counts 2, and the next search
    // starts at 4.
    for (size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        longest = std::max(longest, end - start);
    EXPECT_LE(longest, 4200u);
}

// A log at its limit is renamed to main.log.1 by the next run, which starts a new main.log.
TEST_F(PeltoCliCataloguesTest, AFullLogIsRotated) {
    const std::string earlier = "earlier line\r\n";
    std::string full;
    // Lines of 14 bytes fill the log to 4,194,302 bytes, two below 4 MiB, so not even one more of
    // them would fit.
    while (full.size() + earlier.size() <= size_t{4} * 1024 * 1024)
        full += earlier;
    FTemp.WriteFile("data/Halvane/Pelto Updater/Logs/main.log", full);
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);

    Run("--once --no-download", drive.Path());
    EXPECT_EQ(test::ReadFile(LogFolder() + "/main.log.1"), full);
    const std::string log = LogText();
    EXPECT_LT(log.size(), 64u * 1024);
    EXPECT_EQ(log.find("earlier line"), std::string::npos);
    // The new log must hold this run's own lines; an empty file would pass the two checks before.
    EXPECT_NE(log.find("Latest PU version is "), std::string::npos) << log;
}

} // namespace
} // namespace pelto
