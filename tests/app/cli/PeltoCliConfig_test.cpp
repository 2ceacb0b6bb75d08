// The command-line front end as a user runs it, for what it writes where: the log, the
// terminal, and what it makes of its configuration.
#include "foundation/FileUtils.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

namespace pelto {
namespace {

// Goes on one character after each match, so overlapping ones count too: "aa" is found twice in
// "aaa".
size_t Occurrences(const std::string& Text, const std::string& Part) {
    size_t count = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++count;
    return count;
}

// The server is made by each test and handed to Run, since some need their own content or faults
// in it.
class PeltoCliConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        std::filesystem::create_directories(AppFolder() + "/Logs");
    }
    std::string AppFolder() const { return FTemp.Path() + "/data/Halvane/Pelto Updater"; }
    std::string LogText() const { return test::ReadFile(AppFolder() + "/Logs/main.log"); }

    // Runs the program with its own data folder, Server as the vendor and Drives.
    test::CliResult Run(const test::VendorServer& Server, const std::string& Arguments,
                        const std::string& Drives,
                        const std::map<std::string, std::string>& Environment = {}) {
        return test::RunPeltoCli(Arguments, FTemp.Path(), Server.Url(), Drives, Environment);
    }

    test::TempFolder FTemp;
};

TEST_F(PeltoCliConfigTest, TheLogReachesStandardErrorOnlyWhenAsked) {
    test::VendorServer server;
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    const std::string logLine = "[ConThrd] Checking for Pelto devices";
    // The variable set to "0" must act as if it were not set; "1" must act like --verbose.
    const struct {
        const char* Arguments;
        std::map<std::string, std::string> Environment;
        bool Shown;
    } cases[] = {
        {"--once --no-download", {}, false},
        {"--once --no-download", {{"PELTO_DEBUG_OUTPUT", "0"}}, false},
        {"--once --no-download --verbose", {}, true},
        {"--once --no-download -v", {}, true},
        {"--once --no-download", {{"PELTO_DEBUG_OUTPUT", "1"}}, true},
    };
    for (const auto& c : cases) {
        // Three cases have the same arguments, so the trace also tells whether the environment was
        // set.
        SCOPED_TRACE(std::string(c.Arguments) + (c.Environment.empty() ? "" : " (environment)"));
        // Without this, the log line of an earlier case could satisfy the check of the file at the
        // end.
        std::filesystem::remove(AppFolder() + "/Logs/main.log");
        const test::CliResult run = Run(server, c.Arguments, drive.Path(), c.Environment);
        // 4 means that the device was found and its software update is still waiting, as nothing
        // may be downloaded.
        EXPECT_EQ(run.Status, 4) << run.Output << run.Errors;
        EXPECT_EQ(run.Errors.find(logLine) != std::string::npos, c.Shown) << run.Errors;
        // A quiet run leaves standard error wholly empty, not just free of this one line.
        if (!c.Shown) {
            EXPECT_EQ(run.Errors, "");
        }
        EXPECT_EQ(run.Output.find(logLine), std::string::npos) << run.Output;
        EXPECT_NE(LogText().find(logLine), std::string::npos); // the file, either way
    }
}

TEST_F(PeltoCliConfigTest, HelpNamesTheVerboseOption) {
    test::VendorServer server;
    // No drives are given: the help has to work without a device.
    const test::CliResult help = Run(server, "--help", "");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Output.find("--verbose"), std::string::npos) << help.Output;
}

// A server and a device that try to drive the terminal: a window title, a clear screen
// and a bell in the program version of the version list, colours in the drive's name.
TEST_F(PeltoCliConfigTest, ServerAndDeviceTextsAreMadePrintable) {
    const test::TempFolder content;
    std::filesystem::copy(test::VendorServer::DemoContentFolder(), content.Path(),
                          std::filesystem::copy_options::recursive);
    // The other versions stay ordinary, so only the program's own version carries control
    // characters.
    content.WriteFile("current_versions.tmpl",
                      "current_version_pelto = \"6.12\";\ncurrent_version_pelto3 = \"6.10\";\n"
                      "current_version_peltoigc = \"6.11\";\n"
                      "current_version_peltotray = \"\x1B]0;owned\x07\x1B[2J"
                      "2.4\";\n");
    test::VendorServer server(content.Path());
    const test::TempFolder media;
    // The name holds both forms of a colour sequence, ESC with "[" and the single byte 0x9B. The
    // literal is split because a hex escape takes in every hex digit after it, and "\x9B1" would
    // be one number too large for a char.
    const std::string drive = media.Path() + "/PELTO\x1B[31m\x9B"
                                             "1m";
    // WriteFile takes a path below the folder, so the folder's own path and the slash after it are
    // cut off.
    media.WriteFile(drive.substr(media.Path().size() + 1) + "/PELTO.NAV", "");
    media.WriteFile(drive.substr(media.Path().size() + 1) + "/2577/MSOARIX.EXE",
                    test::ReadFile(test::PlaceholderExecutablePath(otRegular)));

    // With --verbose the log also goes to standard error, so the terminal's copy is checked as
    // well as the file.
    const test::CliResult run = Run(server, "--once --no-download --verbose", drive);
    EXPECT_EQ(run.Status, 4) << run.Output << run.Errors;
    const std::string log = LogText();
    // The texts arrived, made printable.
    EXPECT_NE(run.Output.find("Found: Pelto at " + media.Path() + "/PELTO.[31m.1m"),
              std::string::npos)
        << run.Output;
    // Each control byte becomes one dot and the printable rest stays: ESC, "]0;owned", BEL, ESC,
    // "[2J2.4" turns into ".]0;owned..[2J2.4".
    EXPECT_NE(log.find("Latest PU version is .]0;owned..[2J2.4"), std::string::npos) << log;
    EXPECT_NE(run.Errors.find("Latest PU version is .]0;owned..[2J2.4"), std::string::npos)
        << run.Errors;
    for (const std::string* text : {&run.Output, &run.Errors, &log}) {
        EXPECT_EQ(text->find('\x1B'), std::string::npos) << *text;
        EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
        EXPECT_EQ(text->find('\x9B'), std::string::npos) << *text;
    }
}

TEST_F(PeltoCliConfigTest, AServerLoginIsNeverWrittenOut) {
    test::VendorServer server;
    // Every request fails, which brings the address into the log, where a login could show.
    server.AddFault("/*", "status=500");
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    const std::string login = "http://anna:s3cret@" + server.Url().substr(7);
    const test::CliResult run =
        Run(server, "--once --verbose", drive.Path(), {{"PELTO_VENDOR_URL", login}});
    const std::string log = LogText();
    // The plain address directly after the bracket proves that the failure is logged with its
    // address but without the user name and password.
    EXPECT_NE(log.find("failed: HTTP status 500 (" + server.Url()), std::string::npos) << log;
    for (const std::string* text : {&run.Output, &run.Errors, &log})
        EXPECT_EQ(text->find("s3cret"), std::string::npos) << *text;
}

TEST_F(PeltoCliConfigTest, AServersFileThatIsAFifoDoesNotHoldTheProgram) {
    test::VendorServer server;
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    const std::string path = AppFolder() + "/Servers.conf";
    // Opening a FIFO for reading normally waits for a writer, and here none ever comes.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const test::CliResult run = Run(server, "--once --no-download", drive.Path());
    EXPECT_EQ(run.Status, 4) << run.Output << run.Errors; // not held until killed
    // The file is refused with exactly one notice, not one for each time the settings are needed.
    EXPECT_EQ(Occurrences(LogText(), "Ignored " + path + ": not a regular file"), 1u) << LogText();
}

} // namespace
} // namespace pelto
