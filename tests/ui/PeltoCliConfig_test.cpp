// The command-line front end as a user runs it, for what it writes where: the log, the
// terminal, and what it makes of its configuration.
#include "foundation/FileUtils.h"
#include "tests/support/PeltoDrives.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace pelto {
namespace {

// What one run left behind. Status stays -1 when the command did not exit normally; the two
// streams are kept apart because the tests check which text went to which.
struct CliRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Overlapping matches count too, as the search goes on one character after the start of the last
// one.
size_t Occurrences(const std::string& Text, const std::string& Part) {
    size_t count = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++count;
    return count;
}

class PeltoCliConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!FileExists(Program()))
            GTEST_SKIP() << "pelto-cli was not built (a core-only build)";
        // Made before any run, because the FIFO test puts its Servers.conf into the parent folder
        // before the program has started once.
        std::filesystem::create_directories(AppFolder() + "/Logs");
    }
    static std::string Program() { return std::string(PELTO_BINARY_DIR) + "/ui/cli/pelto-cli"; }
    // Has to match the XDG_DATA_HOME that Run sets, or the tests would look for the log in the
    // wrong place.
    std::string AppFolder() const { return FTemp.Path() + "/data/Halvane/Pelto Updater"; }
    std::string LogText() const { return test::ReadFile(AppFolder() + "/Logs/main.log"); }

    // Runs the program with its own data folder, Server as the vendor and Drives; Environment
    // ("NAME='value' ...") comes last and wins.
    CliRun Run(const test::VendorServer& Server, const std::string& Arguments,
               const std::string& Drives, const std::string& Environment = "") {
        // Each run overwrites both files, so a result holds the output of its own run alone. The
        // log in AppFolder is not cleared here.
        const std::string out = FTemp.Path() + "/out.txt";
        const std::string err = FTemp.Path() + "/err.txt";
        // The single quotes keep the shell from interpreting odd bytes in a drive path, such as
        // the escape sequences of a test below; a path must not contain a single quote itself.
        // After 60 seconds timeout sends TERM and reports 124; if the program is still there 10
        // seconds later it is killed, which gives 137.
        const std::string command =
            "env XDG_DATA_HOME='" + FTemp.Path() + "/data' PELTO_VENDOR_URL='" + Server.Url() +
            "' PELTO_DRIVES='" + Drives + "' PELTO_RAPI_LIBRARY=/nonexistent " + Environment +
            " timeout -k 10 60 '" + Program() + "' " + Arguments + " >'" + out + "' 2>'" + err +
            "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(out), test::ReadFile(err)};
    }

    test::TempFolder FTemp;
};

TEST_F(PeltoCliConfigTest, TheLogReachesStandardErrorOnlyWhenAsked) {
    test::VendorServer server;
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    const std::string logLine = "[ConThrd] Checking for Pelto devices";
    const struct {
        const char* Arguments;
        const char* Environment;
        bool Shown;
    } cases[] = {
        {"--once --no-download", "", false},
        {"--once --no-download", "PELTO_DEBUG_OUTPUT=0", false},
        {"--once --no-download --verbose", "", true},
        {"--once --no-download -v", "", true},
        {"--once --no-download", "PELTO_DEBUG_OUTPUT=1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Arguments) + " " + c.Environment);
        // Without this the log of an earlier case would satisfy the last check of the loop, even
        // if the present run wrote none.
        std::filesystem::remove(AppFolder() + "/Logs/main.log");
        const CliRun run = Run(server, c.Arguments, drive.Path(), c.Environment);
        EXPECT_EQ(run.Status, 4) << run.Out << run.Err;
        EXPECT_EQ(run.Err.find(logLine) != std::string::npos, c.Shown) << run.Err;
        // When the log was not asked for, standard error has to be empty altogether, not just free
        // of this one line.
        if (!c.Shown) {
            EXPECT_EQ(run.Err, "");
        }
        EXPECT_EQ(run.Out.find(logLine), std::string::npos) << run.Out;
        EXPECT_NE(LogText().find(logLine), std::string::npos); // the file, either way
    }
}

TEST_F(PeltoCliConfigTest, HelpNamesTheVerboseOption) {
    test::VendorServer server;
    const CliRun help = Run(server, "--help", "");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("--verbose"), std::string::npos) << help.Out;
}

// A server and a device that try to drive the terminal: a window title, a clear screen
// and a bell in the program version of the version list, colours in the drive's name.
TEST_F(PeltoCliConfigTest, ServerAndDeviceTextsAreMadePrintable) {
    // A copy of the demo content, so that its version list can be replaced without touching the
    // files other tests are served from.
    const test::TempFolder content;
    std::filesystem::copy(test::VendorServer::DemoContentFolder(), content.Path(),
                          std::filesystem::copy_options::recursive);
    content.WriteFile("current_versions.tmpl",
                      "current_version_pelto = \"6.12\";\ncurrent_version_pelto3 = \"6.10\";\n"
                      "current_version_peltoigc = \"6.11\";\n"
                      "current_version_peltotray = \"\x1B]0;owned\x07\x1B[2J"
                      "2.4\";\n");
    test::VendorServer server(content.Path());
    const test::TempFolder media;
    // The literal is split because a hex escape takes in every hex digit after it: "\x9B1m" would
    // be read as the single escape \x9B1. The byte 0x9B is the one-byte form of ESC followed by
    // "[", so a filter that looks for ESC alone would miss it.
    const std::string drive = media.Path() + "/PELTO\x1B[31m\x9B"
                                             "1m";
    // WriteFile gets a path relative to its folder here, so the folder's path and the slash after
    // it are cut off, which leaves the drive's name.
    media.WriteFile(drive.substr(media.Path().size() + 1) + "/PELTO.NAV", "");
    media.WriteFile(drive.substr(media.Path().size() + 1) + "/2577/MSOARIX.EXE",
                    test::ReadFile(test::PlaceholderExecutablePath(otRegular)));

    const CliRun run = Run(server, "--once --no-download --verbose", drive);
    EXPECT_EQ(run.Status, 4) << run.Out << run.Err;
    const std::string log = LogText();
    // The texts arrived, made printable.
    EXPECT_NE(run.Out.find("Found: Pelto at " + media.Path() + "/PELTO.[31m.1m"), std::string::npos)
        << run.Out;
    // Each control byte becomes one dot and the printable rest stays. The first dot stands for
    // ESC, the two after "owned" for BEL and the second ESC.
    EXPECT_NE(log.find("Latest PU version is .]0;owned..[2J2.4"), std::string::npos) << log;
    EXPECT_NE(run.Err.find("Latest PU version is .]0;owned..[2J2.4"), std::string::npos) << run.Err;
    for (const std::string* text : {&run.Out, &run.Err, &log}) {
        EXPECT_EQ(text->find('\x1B'), std::string::npos) << *text;
        EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
        EXPECT_EQ(text->find('\x9B'), std::string::npos) << *text;
    }
}

TEST_F(PeltoCliConfigTest, AServerLoginIsNeverWrittenOut) {
    test::VendorServer server;
    // The prefix covers every path, so the downloads fail and the program has a reason to log the
    // server's address.
    server.AddFault("/*", "status=500");
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    const std::string login = "http://anna:s3cret@" + server.Url().substr(7);
    const CliRun run =
        Run(server, "--once --verbose", drive.Path(), "PELTO_VENDOR_URL='" + login + "'");
    const std::string log = LogText();
    // Checked first because it shows that a failure was logged with its address; without that,
    // finding no password below would prove nothing.
    EXPECT_NE(log.find("failed: HTTP status 500 (" + server.Url()), std::string::npos) << log;
    for (const std::string* text : {&run.Out, &run.Err, &log})
        EXPECT_EQ(text->find("s3cret"), std::string::npos) << *text;
}

TEST_F(PeltoCliConfigTest, AServersFileThatIsAFifoDoesNotHoldTheProgram) {
    test::VendorServer server;
    test::PeltoDriveFolder drive;
    drive.Install(otRegular);
    const std::string path = AppFolder() + "/Servers.conf";
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // A program that simply opened the file would hang until timeout ends it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const CliRun run = Run(server, "--once --no-download", drive.Path());
    EXPECT_EQ(run.Status, 4) << run.Out << run.Err; // not the timeout's 124 or 137
    EXPECT_EQ(Occurrences(LogText(), "Ignored " + path + ": not a regular file"), 1u) << LogText();
}

} // namespace
} // namespace pelto
