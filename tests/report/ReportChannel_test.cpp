/*
 * Checks how the relay's settings are gathered into a TReportChannel. GetReportChannel reads
 * Report.conf in the data folder, lets values from the environment replace those of the file, and
 * returns rcReady only if a relay and a support address were found. The tests write the file, set
 * the environment where needed, and read either the channel or the log.
 */
#include "report/ReportChannel.h"

#include "tests/support/ReportEnvironment.h"
#include "tests/support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace pelto {
namespace {

bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}

class ReportChannelTest : public test::TempDataFolderTest {
  protected:
    // Logging is switched on for these tests because one of them reads LogText().
    void SetUp() override {
        TempDataFolderTest::SetUp();
        EnableLog();
    }

    // Report.conf of the data folder, readable by its owner only.
    void WriteConfig(const std::string& Text) {
        // WriteFile takes a path relative to the temporary folder, so that prefix and its slash
        // are cut off: with "/tmp/a" (6 characters), "/tmp/a/X/Report.conf" loses 7 and becomes
        // "X/Report.conf".
        const std::string path =
            FTemp.WriteFile((AppFolder() + "/Report.conf").substr(FTemp.Path().size() + 1), Text);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }

    test::ReportEnvironment FEnvironment;
};

TEST_F(ReportChannelTest, TheFileSetsTheChannelAndTheEnvironmentWins) {
    // The spaces around the relay's key and value must be trimmed, and the first line is skipped
    // as a comment. No port is given, so 25 is expected below.
    WriteConfig("# relay of the vendor\n relay = mail.example.org \nuser=reports@example.org\n"
                "password=Kq7wZp2Lx9Rt-Vb4Nm8Yc3\nsupport=support@example.org\n"
                "second=archive@example.org\ncafile=/etc/relay-ca.pem\n");
    TReportChannel channel;
    ASSERT_EQ(GetReportChannel(channel), rcReady);
    EXPECT_EQ(channel.RelayHost, "mail.example.org");
    EXPECT_EQ(channel.RelayPort, 25);
    EXPECT_EQ(channel.AccountName, "reports@example.org");
    EXPECT_EQ(channel.AccountPassword, "Kq7wZp2Lx9Rt-Vb4Nm8Yc3");
    EXPECT_EQ(channel.SupportAddress, "support@example.org");
    EXPECT_EQ(channel.SecondRecipient, "archive@example.org");
    EXPECT_EQ(channel.CaFile, "/etc/relay-ca.pem");

    // Report.conf stays in place, so a setting missing from the environment, such as the account
    // name, must still come from the file.
    FEnvironment.Set("RELAY", "[::1]");
    FEnvironment.Set("PORT", "2525");
    FEnvironment.Set("SUPPORT", "help@example.org");
    ASSERT_EQ(GetReportChannel(channel), rcReady);
    EXPECT_EQ(channel.RelayHost, "[::1]");
    EXPECT_EQ(channel.RelayPort, 2525);
    EXPECT_EQ(channel.SupportAddress, "help@example.org");
    EXPECT_EQ(channel.AccountName, "reports@example.org");
}

TEST_F(ReportChannelTest, WithoutRelayOrSupportAddressReportsAreNotSetUp) {
    TReportChannel channel;
    EXPECT_EQ(GetReportChannel(channel), rcNotSetUp);
    WriteConfig("relay=mail.example.org\n");
    EXPECT_EQ(GetReportChannel(channel), rcNotSetUp);
    // This text replaces the previous one, so the file now has a support address but no relay.
    WriteConfig("support=support@example.org\n");
    EXPECT_EQ(GetReportChannel(channel), rcNotSetUp);
}

// What cannot be used is left out and logged by its key or line, never by its value.
TEST_F(ReportChannelTest, BadLinesAreIgnoredWithoutShowingTheirValues) {
    // The order of these lines matters: the log checks count from 1, which makes the two lines
    // without a usable key numbers 3 and 4.
    WriteConfig("relay=mail.example.org\nsupport=support@example.org\n"
                "password Secret-One=x\n"         // a key that may hold the password
                "Secret-Two\n"                    // no key at all
                "port=99999\n"                    // no port
                "relay=evil.example.org/Secret\n" // a path, not a host
                "second=not an address\n");
    TReportChannel channel;
    ASSERT_EQ(GetReportChannel(channel), rcReady);
    EXPECT_EQ(channel.RelayHost, "mail.example.org");
    // 99999 is above 65535, the highest port, so the default stays.
    EXPECT_EQ(channel.RelayPort, 25);
    EXPECT_EQ(channel.SecondRecipient, "");
    const std::string log = LogText();
    // An unknown key is logged by its line number, since the key itself may be part of a password.
    // Known keys are named.
    EXPECT_TRUE(Contains(log, "Ignored line 3 in ")) << log;
    EXPECT_TRUE(Contains(log, "Report.conf: unknown setting"));
    EXPECT_TRUE(Contains(log, "Ignored line 4 in "));
    EXPECT_TRUE(Contains(log, "Ignored setting \"port\""));
    EXPECT_TRUE(Contains(log, "Ignored setting \"relay\""));
    EXPECT_TRUE(Contains(log, "Ignored setting \"second\""));
    // Both keyless lines and the rejected relay value contain this word, so one search finds a
    // leak from any of the three.
    EXPECT_FALSE(Contains(log, "Secret"));
}

} // namespace
} // namespace pelto
