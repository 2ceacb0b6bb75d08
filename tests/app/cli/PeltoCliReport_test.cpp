#include "tests/support/CliProcess.h"
#include "tests/support/PeltoCliRun.h"
#include "tests/support/ReportEnvironment.h"
#include "tests/support/SmtpRelay.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/TestCertificate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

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
        std::filesystem::create_directories(DataFolder() + "/Logs");
    }

    std::string DataFolder() const { return FHome.Path() + "/data/Halvane/Pelto Updater"; }
    std::string Log() const { return ReadFile(DataFolder() + "/Logs/main.log"); }

    CliResult Run(const std::vector<std::string>& Arguments) {
        CliProcess cli(Arguments, {{"XDG_DATA_HOME", FHome.Path() + "/data"}}, FHome.Path());
        const auto status = cli.Wait(std::chrono::minutes(2));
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
    EXPECT_EQ(messages[0].Body, "Bugreport by: Anna Šuštar (anna@example.org)\r\n\r\n"
                                "Der Download hängt.\r\n");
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
    EXPECT_TRUE(relay.Events().empty());
}

} // namespace
} // namespace pelto::test
