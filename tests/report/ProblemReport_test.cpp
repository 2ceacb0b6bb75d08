#include "report/ProblemReport.h"

#include "foundation/platform/DebugOutput.h"
#include "net/smtp/SmtpSender.h"
#include "tests/support/ReportEnvironment.h"
#include "tests/support/SmtpRelay.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/TestCertificate.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelto {
namespace {

using test::ReportPassword;
using test::ReportSecond;
using test::ReportSupport;
using test::ReportUser;

bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}

// A match counts only at position 0, so "MAIL" finds "MAIL tls=1 ok=1" but not an event that
// merely mentions it.
bool HasEventStartingWith(const std::vector<std::string>& Events, const std::string& Start) {
    return std::any_of(Events.begin(), Events.end(),
                       [&](const std::string& event) { return event.rfind(Start, 0) == 0; });
}

// Encodes independently of the program, so the tests know what a login looks like on the wire.
// Three bytes form a 24-bit group that is read as four 6-bit indexes. A single "x" (hex 78) gives
// the group 780000, the indexes 30 and 0, and so "eA==".
std::string Base64(const std::string& Bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < Bytes.size(); i += 3) {
        // The cast keeps bytes from 80 hex upwards positive; sign extension in the two steps below
        // would set bits that belong to the earlier bytes of the group.
        uint32_t group = static_cast<unsigned char>(Bytes[i]) << 16;
        if (i + 1 < Bytes.size())
            group |= static_cast<unsigned char>(Bytes[i + 1]) << 8;
        if (i + 2 < Bytes.size())
            group |= static_cast<unsigned char>(Bytes[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        // A group short of its second or third byte is filled up with "=" so that the output
        // length stays a multiple of four.
        out += i + 1 < Bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < Bytes.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

// The password in every form a login may carry it.
std::vector<std::string> SecretForms() {
    // Plain, alone in Base64 as AUTH LOGIN sends it, and joined with the user name as AUTH PLAIN
    // does: zero byte, user, zero byte, password. The first zero byte is built with a count
    // because the literal "\0" would make an empty string.
    return {ReportPassword, Base64(ReportPassword),
            Base64(std::string(1, '\0') + ReportUser + '\0' + ReportPassword)};
}

// A data folder with a log, a fresh test certificate, and the report channel only from what
// each test sets.
class ProblemReportTest : public test::TempDataFolderTest {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        EnableLog();
    }

    // Sends a report with a new sender, recording its progress steps.
    TReportResult Send(const std::string& Name, const std::string& Email,
                       const std::string& Description = "It does not work.") {
        TSmtpSender sender;
        sender.OnProgress = [this](int Step) {
            std::lock_guard lock(FStepsLock);
            FSteps.push_back(Step);
        };
        return SendProblemReport(sender, Name, Email, Description, &FFailure);
    }

    // Returns a copy of all steps since the test began; nothing clears them between two calls of
    // Send.
    std::vector<int> Steps() {
        std::lock_guard lock(FStepsLock);
        return FSteps;
    }

    std::string ReportConfigPath() const { return AppFolder() + "/Report.conf"; }

    test::TestCertificate FCertificate;
    test::ReportEnvironment FEnvironment;
    TReportFailure FFailure = rfNone; // of the last Send

  private:
    std::mutex FStepsLock;
    std::vector<int> FSteps;
};

TEST_F(ProblemReportTest, AReportReachesBothRecipientsWithTheHeadersAndTheUtf8Body) {
    test::SmtpRelay relay(FCertificate, ReportUser, ReportPassword);
    FEnvironment.UseRelay(relay, FCertificate.CertFile());
    // Longer than a line of mail may be, with what quoted-printable must escape.
    const std::string longLine = std::string(1500, 'x') + " a=b \t";
    // Mixes the line ends LF, CR LF and a bare CR, which must all arrive as CR LF. The line
    // starting with a dot must come back with exactly one, since SMTP doubles such a dot on the
    // way.
    const std::string description = "Line one\nLínea dos\r\n\r\n.dot\r" + longLine;

    ASSERT_EQ(Send("José Müller", "jose@example.org", description), rrSent);

    const auto messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const auto& message = messages[0];
    EXPECT_EQ(message.From, "jose@example.org");
    EXPECT_EQ(message.Recipients, (std::vector<std::string>{ReportSupport, ReportSecond}));
    // The leading line break pins the match to the start of a header line.
    EXPECT_TRUE(Contains(message.Headers, "\r\nFrom: jose@example.org\r\n"));
    EXPECT_TRUE(Contains(message.Headers, "\r\nTo: " + ReportSupport + "\r\n"));
    EXPECT_TRUE(
        Contains(message.Headers, "\r\nSubject: Pelto Updater 1.6 2014.12.5 Usage Report\r\n"));
    EXPECT_TRUE(Contains(message.Headers, "\r\nContent-Type: text/plain; charset=UTF-8\r\n"));
    // The second recipient stands in the envelope but in no header, so the first one cannot see
    // the copy.
    EXPECT_FALSE(Contains(message.Headers, ReportSecond));
    EXPECT_EQ(message.Body, "Bugreport by: José Müller (jose@example.org)\r\n\r\nLine one\r\n"
                            "Línea dos\r\n\r\n.dot\r\n" +
                                longLine + "\r\n");
    // The login went over TLS, before anything of the mail.
    EXPECT_EQ(relay.Events(),
              (std::vector<std::string>{"AUTH tls=1 ok=1", "MAIL tls=1 ok=1", "RCPT tls=1 ok=1",
                                        "RCPT tls=1 ok=1", "DATA tls=1 ok=1"}));
    // 100 marks the finished send, and the 0 after it resets the display; failed sends must end
    // with that 0 as well.
    EXPECT_EQ(Steps(), (std::vector<int>{20, 30, 40, 50, 60, 70, 100, 0}));
    EXPECT_TRUE(Contains(LogText(), "Problem report sent"));
}

// Each failure sends nothing of the mail, and ends with the progress at 0.
TEST_F(ProblemReportTest, ARelayThatCannotBeTrustedOrRefusesTheLoginGetsNothing) {
    test::TestCertificate otherAuthority;
    const struct {
        const char* Name;
        bool NoStartTls;
        std::string Host;
        std::string CaFile;
        std::string Password;
        bool LoginTried;
        TReportFailure Failure;
    } cases[] = {
        {"no STARTTLS offered", true, "127.0.0.1", FCertificate.CertFile(), ReportPassword, false,
         rfSecureConnection},
        {"another authority", false, "127.0.0.1", otherAuthority.CertFile(), ReportPassword, false,
         rfSecureConnection},
        {"the system's authorities", false, "127.0.0.1", "", ReportPassword, false,
         rfSecureConnection},
        {"another host name", false, "localhost", FCertificate.CertFile(), ReportPassword, false,
         rfSecureConnection},
        {"a wrong password", false, "127.0.0.1", FCertificate.CertFile(), "wrong-password", true,
         rfLoginRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::SmtpRelay relay(FCertificate, ReportUser, c.Password, {c.NoStartTls, ""});
        FEnvironment.UseRelay(relay, c.CaFile, c.Host);
        if (c.CaFile.empty())
            ::unsetenv("PELTO_REPORT_CA_FILE");

        EXPECT_EQ(Send("Anna", "anna@example.org"), rrFailed);
        EXPECT_EQ(FFailure, c.Failure);

        const auto events = relay.Events();
        EXPECT_TRUE(relay.Messages().empty());
        EXPECT_FALSE(HasEventStartingWith(events, "MAIL"));
        EXPECT_EQ(HasEventStartingWith(events, "AUTH tls=1 ok=0"), c.LoginTried);
        EXPECT_EQ(events.size(), c.LoginTried ? 1u : 0u);
        const auto steps = Steps();
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), 0);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), 100), 0);
    }
    EXPECT_TRUE(Contains(LogText(), "Problem report not sent: "));
}

// Neither the user's name nor an address may bring a line of its own into the mail.
TEST_F(ProblemReportTest, ALineBreakInTheNameOrTheAddressSendsNothing) {
    test::SmtpRelay relay(FCertificate, ReportUser, ReportPassword);
    FEnvironment.UseRelay(relay, FCertificate.CertFile());
    // The breaks are tried in the name, as CR LF and as a bare LF, and inside a quoted local part
    // of the address. The other two rows are a delete character and a domain without a dot.
    const struct {
        std::string Name;
        std::string Email;
    } cases[] = {
        {"Eve\r\nBcc: victim@example.org", "eve@example.org"},
        {"Eve\nTo: victim@example.org", "eve@example.org"},
        {"Eve\x7f", "eve@example.org"},
        {"Eve", "\"eve\r\nRCPT TO:<victim@example.org>\"@example.org"},
        {"Eve", "\"eve\nx\"@example.org"},
        {"Eve", "eve@example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name + " / " + c.Email);
        EXPECT_EQ(Send(c.Name, c.Email), rrInvalidInput);
    }
    // One relay serves all the rows. Its empty event list shows that the input was refused before
    // any login, not merely before the mail.
    EXPECT_TRUE(relay.Events().empty());
    EXPECT_TRUE(relay.Messages().empty());
}

// An address from the settings with a line break is not taken either.
TEST_F(ProblemReportTest, ASettingWithALineBreakIsIgnored) {
    test::SmtpRelay relay(FCertificate, ReportUser, ReportPassword);
    FEnvironment.UseRelay(relay, FCertificate.CertFile());
    // Set takes the name without its prefix; the log line below shows the full variable. It has to
    // follow UseRelay to replace the valid second address.
    FEnvironment.Set("SECOND", "archive@halvane.test\r\nRCPT TO:<victim@example.org>");

    ASSERT_EQ(Send("Anna", "anna@example.org"), rrSent);

    const auto messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The bad address is dropped as a whole, not cut at the break, and the report still goes to
    // the support address.
    EXPECT_EQ(messages[0].Recipients, std::vector<std::string>{ReportSupport});
    EXPECT_TRUE(Contains(LogText(), "Ignored environment variable PELTO_REPORT_SECOND"));
}

// Cancel drops a stalled exchange at once (the relay would wait two minutes, and so would
// the exchange's own time limit), and the next report goes through.
TEST_F(ProblemReportTest, CancelEndsAStalledExchangeAndTheNextSendWorks) {
    test::SmtpRelay relay(FCertificate, ReportUser, ReportPassword, {false, "MAIL"});
    FEnvironment.UseRelay(relay, FCertificate.CertFile());
    TSmtpSender sender;
    std::atomic<int> lastStep{-1};
    sender.OnProgress = [&](int Step) { lastStep = Step; };
    std::atomic<TReportResult> result{rrSent};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = SendProblemReport(sender, "Anna", "anna@example.org", "Stalls");
        done = true;
    });
    EXPECT_TRUE(
        test::WaitUntil([&] { return HasEventStartingWith(relay.Events(), "MAIL stalled"); },
                        std::chrono::seconds(60)));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(lastStep.load(), 50);
    sender.Cancel();
    worker.join();

    EXPECT_EQ(result.load(), rrCancelled);
    EXPECT_EQ(lastStep.load(), 0);
    EXPECT_TRUE(relay.Messages().empty());
    EXPECT_TRUE(Contains(LogText(), "Problem report cancelled"));

    EXPECT_EQ(Send("Anna", "anna@example.org"), rrSent);
    EXPECT_EQ(relay.Messages().size(), 1u);
}

TEST_F(ProblemReportTest, ACancelBeforeTheSendSendsNothing) {
    test::SmtpRelay relay(FCertificate, ReportUser, ReportPassword);
    FEnvironment.UseRelay(relay, FCertificate.CertFile());
    TSmtpSender sender;
    sender.Cancel();
    // A cancel is remembered by the sender, so one that comes just before the send is not lost.
    // The relay sees no login.
    EXPECT_EQ(SendProblemReport(sender, "Anna", "anna@example.org", "x"), rrCancelled);
    EXPECT_TRUE(relay.Events().empty());
}

// The debugger output, shown on standard error into a file while it lives.
class DebugCapture {
  public:
    // Points the standard error descriptor itself at the file, which catches whatever is written
    // there by any route. The file is emptied on opening, so a second capture on the same path
    // starts afresh.
    explicit DebugCapture(std::string Path) : FPath(std::move(Path)) {
        const int file = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(file, 0);
        // The copy is kept to restore the old target, and a value of 0 or more also marks the
        // capture as running.
        FSaved = ::dup(STDERR_FILENO);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
        FWasShown = platform::IsDebugOutputShown();
        platform::ShowDebugOutput(true);
    }
    ~DebugCapture() { Stop(); }
    // A copy would restore and close the same saved descriptor a second time.
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    // Ends the capture; what was written.
    std::string Stop() {
        // Runs once only: the tests call Stop themselves and the destructor calls it again, when
        // FSaved is already -1 and just the file is read.
        if (FSaved >= 0) {
            platform::ShowDebugOutput(FWasShown);
            ::dup2(FSaved, STDERR_FILENO);
            ::close(FSaved);
            FSaved = -1;
        }
        return test::ReadFile(FPath);
    }

  private:
    std::string FPath;
    int FSaved = -1;
    bool FWasShown = false;
};

// The password reaches neither the log, nor the crash log, nor the debugger output, though
// the exchange with its login is shown there.
TEST_F(ProblemReportTest, ThePasswordStaysOutOfEveryLogAndTheDebugOutput) {
    DebugCapture capture(FTemp.Path() + "/stderr.txt");
    {
        test::SmtpRelay relay(FCertificate, ReportUser, ReportPassword);
        FEnvironment.UseRelay(relay, FCertificate.CertFile());
        EXPECT_EQ(Send("Anna", "anna@example.org"), rrSent);
        // Only the program's side changes; the relay keeps its password and refuses, so the path
        // of a failed login is searched too.
        FEnvironment.Set("PASSWORD", ReportPassword + "x");
        EXPECT_EQ(Send("Anna", "anna@example.org"), rrFailed);
    }
    const std::string debug = capture.Stop();
    const size_t startTls = debug.find("SMTP > STARTTLS");
    const size_t auth = debug.find("SMTP > AUTH ");
    // These two checks prove that the login was captured. Without them the searches below would
    // also pass on an empty text.
    ASSERT_NE(startTls, std::string::npos) << debug;
    ASSERT_NE(auth, std::string::npos) << debug;
    // The login may come only after the switch to TLS.
    EXPECT_LT(startTls, auth);
    const std::string texts[] = {debug, LogText(), test::ReadFile(AppFolder() + "/Logs/Error.log")};
    for (const std::string& text : texts)
        for (const std::string& secret : SecretForms())
            EXPECT_FALSE(Contains(text, secret)) << secret << " in:\n" << text;
    // The longer password needs a search of its own in Base64, because the added character can
    // change the last group of the encoded text.
    for (const std::string& secret : {ReportPassword + "x", Base64(ReportPassword + "x")})
        EXPECT_FALSE(Contains(debug + LogText(), secret));
}

// A relay that quotes the login back, in its refusal of it or in a later answer: the login
// is in neither the log nor the debugger output, in any form.
TEST_F(ProblemReportTest, ARelayThatQuotesTheLoginBackHasItHidden) {
    const struct {
        const char* Reflect;
        // A login quoted in its refusal ends the send, while one quoted in the answer to MAIL
        // comes after a good login, so that report still goes out.
        TReportResult Result;
        const char* Shown; // in the debugger output instead
    } cases[] = {
        {"auth", rrFailed, "SMTP < 535 (text hidden"},
        {"mail", rrSent, "SMTP < 250 OK, sender of the session '(hidden) (hidden) (hidden)'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reflect);
        DebugCapture capture(FTemp.Path() + "/stderr.txt");
        test::SmtpRelay::TOptions options;
        options.Reflect = c.Reflect;
        test::SmtpRelay relay(FCertificate, ReportUser, ReportPassword, options);
        FEnvironment.UseRelay(relay, FCertificate.CertFile());
        EXPECT_EQ(Send("Anna", "anna@example.org"), c.Result);
        const std::string debug = capture.Stop();
        EXPECT_TRUE(Contains(debug, c.Shown)) << debug;
        std::vector<std::string> secrets = SecretForms();
        // Here the user name must be hidden as well, since the relay quotes the whole login.
        secrets.insert(secrets.end(), {ReportUser, Base64(ReportUser)});
        for (const std::string& text : {debug, LogText()})
            for (const std::string& secret : secrets)
                EXPECT_FALSE(Contains(text, secret)) << secret << " in:\n" << text;
    }
}

// A relay that takes the message and then answers nothing, neither to its end nor to QUIT:
// the whole exchange ends within the configured limit.
TEST_F(ProblemReportTest, ARelayThatStallsAfterTheMessageIsLeftWithinTheTimeLimit) {
    test::SmtpRelay::TOptions options;
    options.StallOnce = "DATA";
    options.StallSeconds = 600;
    test::SmtpRelay relay(FCertificate, ReportUser, ReportPassword, options);
    FEnvironment.UseRelay(relay, FCertificate.CertFile());
    FEnvironment.Set("TIMEOUT", "4");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send("Anna", "anna@example.org"), rrFailed);
    const auto lasted = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(FFailure, rfUnreachable);
    EXPECT_TRUE(HasEventStartingWith(relay.Events(), "DATA stalled"));
    EXPECT_LT(lasted, std::chrono::milliseconds(5500)); // 4 s, QUIT included, and some slack
    EXPECT_TRUE(Contains(LogText(), "the relay did not finish within 4 seconds")) << LogText();
}

TEST_F(ProblemReportTest, WithoutARelayNothingIsSentAndTheLogSaysWhy) {
    EXPECT_EQ(Send("Anna", "anna@example.org"), rrNotSetUp);
    EXPECT_EQ(FFailure, rfNone);
    EXPECT_TRUE(Contains(LogText(), "problem reports are not set up"));
    EXPECT_EQ(Steps(), std::vector<int>{});
}

// The file of the data folder: a password in it counts only while no one else can read it.
TEST_F(ProblemReportTest, AReportConfigThatOthersCanReadIsRefused) {
    test::SmtpRelay relay(FCertificate, ReportUser, ReportPassword);
    const std::string path = FTemp.WriteFile(
        ReportConfigPath().substr(FTemp.Path().size() + 1),
        "# the test relay\nrelay=127.0.0.1\nport=" + std::to_string(relay.Port()) +
            "\nuser=" + ReportUser + "\npassword=" + ReportPassword + "\nsupport=" + ReportSupport +
            "\ncafile=" + FCertificate.CertFile() + "\n");
    for (const mode_t mode : {0644, 0640, 0604}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_EQ(Send("Anna", "anna@example.org"), rrNotSetUp);
        EXPECT_EQ(FFailure, rfConfigReadable);
    }
    EXPECT_TRUE(relay.Events().empty());
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "Refused " + path + ": it holds a password that others can read"));
    EXPECT_FALSE(Contains(log, ReportPassword));

    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(Send("Anna", "anna@example.org"), rrSent);
    ASSERT_EQ(relay.Messages().size(), 1u);
    EXPECT_EQ(relay.Messages()[0].Recipients, std::vector<std::string>{ReportSupport});
}

// A relay that is gone, and how libcurl's results reach the user's few reasons.
TEST_F(ProblemReportTest, ARelayThatIsGoneCannotBeReached) {
    {
        test::SmtpRelay relay(FCertificate, ReportUser, ReportPassword);
        FEnvironment.UseRelay(relay, FCertificate.CertFile());
    }
    EXPECT_EQ(Send("Anna", "anna@example.org"), rrFailed);
    EXPECT_EQ(FFailure, rfUnreachable);
}

} // namespace
} // namespace pelto
