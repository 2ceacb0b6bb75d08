/*
 * Runs pelto-cli with --report as a child process and compares its exit status, output and log
 * with what a local SMTP relay received. The relay's settings come from a Report.conf in the
 * test's own home or from FEnvironment, and must be in place before Run starts the child. The
 * relay takes its port at construction, so it is built before either. Status 0 means sent, 2 a
 * refused argument and 6 no relay configured.
 */
#include "report/ProblemReport.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/ReportEnvironment.h"
#include "tests/support/SmtpRelay.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/TestCertificate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pelto::test {
namespace {

bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}

// A user's run of pelto-cli --report in a home of its own, with a log.
class PeltoCliReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PeltoCliBuilt())
            GTEST_SKIP() << "pelto-cli is not built";
        // The log folder exists before the program starts, at the path that Log() reads and under
        // the XDG_DATA_HOME that Run sets.
        std::filesystem::create_directories(DataFolder() + "/Logs");
    }

    std::string DataFolder() const { return FHome.Path() + "/data/Halvane/Pelto Updater"; }
    std::string Log() const { return ReadFile(DataFolder() + "/Logs/main.log"); }

    // Arguments go over as a list, so a name with spaces or line breaks stays one argument. Input
    // becomes the child's standard input; the default is empty.
    CliResult Run(const std::vector<std::string>& Arguments,
                  const std::string& Input = "/dev/null") {
        CliProcess cli(Arguments, {{"XDG_DATA_HOME", FHome.Path() + "/data"}}, FHome.Path(), Input);
        const auto status = cli.Wait(std::chrono::minutes(2));
        // A run that outlasts the two minutes or is ended by a signal gives -1, which equals no
        // exit status a test expects but does satisfy a bare "not 0".
        return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, cli.Output(),
                cli.Errors()};
    }

    TempFolder FHome;
    ReportEnvironment FEnvironment;
    TestCertificate FCertificate;
};

// The report arrives over TLS, and neither the log nor the verbose output holds the password.
TEST_F(PeltoCliReportTest, AReportThroughTheConfiguredRelayArrivesAndNoSecretIsShown) {
    SmtpRelay relay(FCertificate, ReportUser, ReportPassword);
    const std::string config = FHome.WriteFile(
        "data/Halvane/Pelto Updater/Report.conf",
        "relay=127.0.0.1\nport=" + std::to_string(relay.Port()) + "\nuser=" + ReportUser +
            "\npassword=" + ReportPassword + "\nsupport=" + ReportSupport +
            "\nsecond=" + ReportSecond + "\ncafile=" + FCertificate.CertFile() + "\n");
    // The file holds the relay's password, so only its owner may read or write it.
    ASSERT_EQ(::chmod(config.c_str(), 0600), 0);
    const std::string message = FHome.WriteFile("report.txt", "Der Download hängt.\n");

    const CliResult result = Run({"--verbose", "--report", "anna@example.org", "--name",
                                  "Anna Šuštar", "--message", message});

    EXPECT_EQ(result.Status, 0) << result.Output << result.Errors;
    EXPECT_TRUE(Contains(result.Output, "Sending problem report: 100%\n")) << result.Output;
    EXPECT_TRUE(Contains(result.Output, "Problem report sent\n"));
    const auto messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Recipients, (std::vector<std::string>{ReportSupport, ReportSecond}));
    // The sender's line and a blank line precede the text, and each "\n" of the message file
    // arrives as "\r\n".
    EXPECT_EQ(messages[0].Body, "Bugreport by: Anna Šuštar (anna@example.org)\r\n\r\n"
                                "Der Download hängt.\r\n");
    // Shows that the login took place and was traced, so the password's absence below means
    // something.
    EXPECT_TRUE(Contains(result.Errors, "SMTP > AUTH ")) << result.Errors;
    for (const std::string& text :
         {result.Output, result.Errors, Log(), ReadFile(DataFolder() + "/Logs/Error.log")})
        EXPECT_FALSE(Contains(text, ReportPassword)) << text;
}

TEST_F(PeltoCliReportTest, WithoutARelayNothingIsSentAndTheUserIsTold) {
    const CliResult result = Run({"--report", "anna@example.org"});
    EXPECT_EQ(result.Status, 6);
    EXPECT_TRUE(Contains(result.Errors, "problem reports are not set up")) << result.Errors;
    EXPECT_TRUE(Contains(Log(), "problem reports are not set up"));
}

TEST_F(PeltoCliReportTest, AnAddressOrNameThatCannotGoIntoAMailIsRefused) {
    SmtpRelay relay(FCertificate, ReportUser, ReportPassword);
    FEnvironment.UseRelay(relay, FCertificate.CertFile());
    EXPECT_EQ(Run({"--report", "anna@example"}).Status, 2);
    EXPECT_EQ(
        Run({"--report", "anna@example.org", "--name", "Anna\r\nBcc: eve@example.org"}).Status, 2);
    // The relay is configured and running, so its empty event list shows that the refusal came
    // before any contact.
    EXPECT_TRUE(relay.Events().empty());
}

// The message is read from a regular file or standard input only, and holds at most what the
// window's text box takes; anything else is refused with a clear reason and nothing is sent.
TEST_F(PeltoCliReportTest, AMessageBeyondItsLimitOrNotAFileIsRefused) {
    SmtpRelay relay(FCertificate, ReportUser, ReportPassword);
    FEnvironment.UseRelay(relay, FCertificate.CertFile());
    std::string text;
    while (text.size() < MaxDescriptionSize)
        text += "a line of text\n";
    // With a limit of 65536, the loop stops at 4370 lines of 15 bytes, 65550 in all. Cutting to
    // 65535 leaves exactly 4369 whole lines, and the added newline reaches the limit. The "z"
    // below makes 65537.
    text.resize(MaxDescriptionSize - 1);
    text += "\n";
    const std::string justFits = FHome.WriteFile("fits.txt", text);
    const std::string tooLong = FHome.WriteFile("long.txt", text + "z");
    const std::string fifo = FHome.Path() + "/fifo";
    // Opening a FIFO for reading normally blocks until a writer comes; a program that waited here
    // would end as -1 after Run's limit.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* Name;
        std::string Message;
        std::string Input;
        std::string Error;
    };
    // Standard input is exempt from the regular file rule, so for an endless one only the size
    // limit ends the reading.
    const Case cases[] = {
        {"endless device", "/dev/zero", "/dev/null", "/dev/zero is not a regular file"},
        {"a FIFO nobody writes", fifo, "/dev/null", "is not a regular file"},
        {"a folder", FHome.Path(), "/dev/null", "is not a regular file"},
        {"one byte too long", tooLong, "/dev/null", "is longer than 65536 bytes"},
        {"endless standard input", "-", "/dev/zero", "in - is longer than 65536 bytes"},
        {"missing file", FHome.Path() + "/none.txt", "/dev/null", "none.txt does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const CliResult result =
            Run({"--report", "anna@example.org", "--message", c.Message}, c.Input);
        EXPECT_EQ(result.Status, 2) << result.Errors;
        EXPECT_TRUE(Contains(result.Errors, c.Error)) << result.Errors;
        // Reading endless input into memory without a limit would end in this exception.
        EXPECT_FALSE(Contains(result.Errors, "bad_alloc")) << result.Errors;
    }
    // Checked before the two good runs below, which use the same relay and account for both
    // messages counted there.
    EXPECT_TRUE(relay.Messages().empty());

    // At the limit, from a file or from standard input, the report goes out whole.
    EXPECT_EQ(Run({"--report", "anna@example.org", "--message", justFits}).Status, 0);
    EXPECT_EQ(Run({"--report", "anna@example.org", "--message", "-"}, justFits).Status, 0);
    const auto messages = relay.Messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& message : messages) {
        // A lower bound, as the sender's line and the added carriage returns make the body longer
        // than the text.
        EXPECT_GE(message.Body.size(), MaxDescriptionSize);
        EXPECT_TRUE(Contains(message.Body, "a line of text\r\na line of text\r\n"));
    }
}

// A relay that stalls once it has the message, QUIT included: the report ends within the
// configured limit, says it failed, and shows nothing of the login that the relay quotes.
TEST_F(PeltoCliReportTest, AStalledRelayIsLeftWithinTheLimitAndItsQuotesOfTheLoginHidden) {
    SmtpRelay::TOptions options;
    options.StallOnce = "DATA";
    // Far longer than Run's own two minutes, so an end within ten seconds comes from the program's
    // 3 second limit and not from the relay.
    options.StallSeconds = 600;
    options.Reflect = "mail";
    SmtpRelay relay(FCertificate, ReportUser, ReportPassword, options);
    FEnvironment.UseRelay(relay, FCertificate.CertFile());
    FEnvironment.Set("TIMEOUT", "3");
    const auto start = std::chrono::steady_clock::now();
    const CliResult result = Run({"--verbose", "--report", "anna@example.org"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(result.Status, 0);
    EXPECT_TRUE(Contains(Log(), "the relay did not finish within 3 seconds")) << Log();
    // Proves that the relay did quote the login and that it was masked; without this, the search
    // below could pass because nothing was quoted.
    EXPECT_TRUE(Contains(result.Errors, "SMTP < 250 OK, sender of the session '(hidden)"))
        << result.Errors;
    for (const std::string& text : {result.Output, result.Errors, Log()})
        for (const std::string& secret : {ReportPassword, ReportUser})
            EXPECT_FALSE(Contains(text, secret)) << text;
}

} // namespace
} // namespace pelto::test
