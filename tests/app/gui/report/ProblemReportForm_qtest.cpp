/*
 * Drives the problem report window by clicks and filled-in fields against a mail relay of the
 * test's own, and checks both what the window shows and what the relay received. Before each test
 * init prepares a fresh data folder, report environment and certificate; a sending test then
 * points the environment at its relay, fills the form and clicks Send. Sending goes on after the
 * click returns, so its outcome is polled for up to 30 seconds, while what must hold at once is
 * checked straight after the click. Controls are found by object name, so renaming one breaks
 * these tests at run time, not at compile time.
 */
#include "app/gui/report/ProblemReportForm.h"

#include "foundation/AppFolder.h"
#include "report/ProblemReport.h"
#include "tests/app/gui/DialogTestSupport.h"
#include "tests/support/ReportEnvironment.h"
#include "tests/support/SmtpRelay.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/TestCertificate.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

using pelto::gui::TCrashSubmitForm;
namespace test = pelto::test;

namespace {

// Receives what the window hands to the desktop to open.
class TUrlRecorder : public QObject {
    Q_OBJECT

  public:
    // In the order they were opened, so a test can compare the whole list and notice a second
    // call.
    QList<QUrl> Urls;

  public slots:
    // Has to stay a slot with this name: QDesktopServices looks it up by the string "Open" at run
    // time.
    void Open(const QUrl& Url) { Urls.append(Url); }
};

// Whether the log holds Line (written once the log folder exists).
bool LogHas(const std::string& Line) {
    return test::ReadFile(pelto::GetLogFolder() + "/main.log").find(Line) != std::string::npos;
}

// Matches the start of an event only: rfind with position 0 tests no later position, so "MAIL
// stalled" is found whatever text follows it in the same event.
bool HasEvent(const test::SmtpRelay& Relay, const std::string& Start) {
    const auto events = Relay.Events();
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& event) { return event.rfind(Start, 0) == 0; });
}

} // namespace

// QtTest runs the private slots as tests, with init and cleanup around each run, also around each
// row of a data-driven test. Helpers and fields therefore stay outside that section.
class CrashSubmitFormTest : public QObject {
    Q_OBJECT

    template <typename T> static T* Control(TCrashSubmitForm& Form, const char* Name) {
        // The search covers nested children and needs both the type and the name to match. A
        // control that changes its class is reported as missing as well.
        T* control = Form.findChild<T*>(Name);
        if (!control)
            throw std::logic_error(std::string("no control ") + Name);
        return control;
    }

    // The description has two lines on purpose: its single line feed must come out as a CRLF in
    // the mail body that the successful send compares.
    static void Fill(TCrashSubmitForm& Form, const QString& Name, const QString& Email) {
        Control<QLineEdit>(Form, "EditName")->setText(Name);
        Control<QLineEdit>(Form, "EditEmail")->setText(Email);
        Control<QPlainTextEdit>(Form, "Memo1")->setPlainText("The map does not load.\nSecond line");
    }

    // The click is delivered before this returns. If the window answers it with a modal box, the
    // call does not return until that box is closed, so AnswerNextMessageBox has to be called
    // first.
    static void Click(TCrashSubmitForm& Form, const char* Button) {
        QTest::mouseClick(Control<QPushButton>(Form, Button), Qt::LeftButton);
    }

    // Closes the next message box with OK as soon as it shows, keeping its text in Text.
    static void AnswerNextMessageBox(QString& Text) {
        // Polls every 20 ms, because the box's own event loop blocks the test but still runs
        // timers. Text is held by reference and must live until the box has been answered.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [timer, &Text] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Text = box->text();
                // deleteLater only marks the timer for deletion, so stopping it on the next line
                // is still valid. Both come before the click, so that no further tick answers a
                // second box.
                timer->deleteLater();
                timer->stop();
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer->start(20);
    }

    // The folder that FHomes points into; it has to outlive FHomes, hence the order in init and
    // cleanup.
    std::unique_ptr<test::TempFolder> FData;
    std::unique_ptr<test::ReportEnvironment> FEnvironment;
    // Certificate for the relays of the current test. cleanup leaves it alone; the next init
    // replaces it.
    std::unique_ptr<test::TestCertificate> FCertificate;
    std::unique_ptr<test::ScopedAppHomes> FHomes;

  private slots:
    // The homes are redirected into the temporary folder before the report environment is set up,
    // so that the environment already meets the test's folders.
    void init() {
        FData = std::make_unique<test::TempFolder>();
        FHomes = std::make_unique<test::ScopedAppHomes>(FData->Path());
        FEnvironment = std::make_unique<test::ReportEnvironment>();
        FCertificate = std::make_unique<test::TestCertificate>();
    }

    // Undoes init in reverse: the folder goes last, after the objects that were set up on top of
    // it.
    void cleanup() {
        FEnvironment.reset();
        FHomes.reset();
        FData.reset();
    }

    void AnAddressThatIsNoAddressGetsTheMessageBoxAndNothingIsSent() {
        test::SmtpRelay relay(*FCertificate, test::ReportUser, test::ReportPassword);
        FEnvironment->UseRelay(relay, FCertificate->CertFile());
        // The first address has a domain without a dot. The last one hides a line break and a Bcc
        // header inside a quoted local part, which would add a recipient if it reached the mail's
        // headers.
        for (const QString& email : {QString("anna@example"), QString(""),
                                     QString("\"anna\nBcc: x@example.org\"@example.org")}) {
            TCrashSubmitForm form;
            form.show();
            Fill(form, "Anna", email);
            QString text;
            AnswerNextMessageBox(text);
            Click(form, "ButtonSend");
            // Compared without waiting: the address is checked within the click, so the box has
            // been shown and answered by the time Click returns.
            QCOMPARE(text, QString("Please enter a valid e-mail, otherwise we will not be able to "
                                   "respond."));
            QVERIFY(form.isVisible());
            QVERIFY(Control<QPushButton>(form, "ButtonSend")->isEnabled());
        }
        // Looks at events, not messages, so an exchange that was begun and broken off would fail
        // the test too.
        QVERIFY(relay.Events().empty());
    }

    // The progress bar follows the exchange, and the window closes once the mail is through.
    void ASuccessfulSendFollowsTheExchangeAndCloses() {
        test::SmtpRelay relay(*FCertificate, test::ReportUser, test::ReportPassword);
        FEnvironment->UseRelay(relay, FCertificate->CertFile());
        TCrashSubmitForm form;
        form.open();
        Fill(form, "Zoë Ångström", "zoe@example.org");
        // Attached before the click, so that the first step is not missed. The signal comes only
        // when the value changes.
        QSignalSpy values(Control<QProgressBar>(form, "Status"), &QProgressBar::valueChanged);
        Click(form, "ButtonSend");
        // The send has only been started here; the button is locked at once so that a second click
        // cannot start another one.
        QVERIFY(!Control<QPushButton>(form, "ButtonSend")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 30000);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QList<int> seen;
        for (const QList<QVariant>& value : values)
            seen.append(value.at(0).toInt());
        // 20 to 70 are the steps of the exchange and 100 its success; the final 0 is the bar being
        // reset when the send is over. A repeated or skipped step changes the list and fails.
        QCOMPARE(seen, (QList<int>{20, 30, 40, 50, 60, 70, 100, 0}));
        const auto messages = relay.Messages();
        QCOMPARE(messages.size(), size_t(1));
        // The name and address go into the first line, a blank line follows, and the line feed
        // typed in the form has become CRLF, with one more CRLF closing the text.
        QCOMPARE(QString::fromStdString(messages[0].Body),
                 QString("Bugreport by: Zoë Ångström (zoe@example.org)\r\n\r\n"
                         "The map does not load.\r\nSecond line\r\n"));
    }

    // The text box takes what pelto-cli takes and no more: a paste beyond the limit is cut
    // at a character boundary, and a text at the limit stays whole.
    void TheTextBoxHoldsNoMoreThanAReportTakes() {
        // The limit counts UTF-8 bytes, not characters, so it is tried once with one-byte and once
        // with two-byte characters.
        TCrashSubmitForm form;
        form.open();
        auto* memo = Control<QPlainTextEdit>(form, "Memo1");
        const QString atLimit(int(pelto::MaxDescriptionSize), 'a');
        memo->setPlainText(atLimit);
        QCOMPARE(memo->toPlainText(), atLimit);
        // As many characters as the limit has bytes, each two bytes long: twice the limit before
        // "tail" is added. Half of the characters must remain and nothing of the tail.
        memo->setPlainText(QString(int(pelto::MaxDescriptionSize), QChar(0x00E4)) + "tail");
        const QByteArray kept = memo->toPlainText().toUtf8();
        QCOMPARE(size_t(kept.size()), pelto::MaxDescriptionSize); // two bytes a character
        QVERIFY(!memo->toPlainText().contains(QChar::ReplacementCharacter));
        // Typing goes in at the cursor, so it is moved to the end first; a full box must then
        // ignore the keys, not push out older text.
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, "more");
        QCOMPARE(memo->toPlainText().toUtf8(), kept);
    }

    // Cancel drops a stalled send at once and keeps the report for another try. The bar
    // shows only while a send is on its way, in a place kept for it: nothing moves.
    void CancelWhileSendingKeepsTheWindowOpenAndSendWorksAgain() {
        // This relay halts at the MAIL command, which holds the send in a known state for as long
        // as the test needs to cancel it.
        test::SmtpRelay relay(*FCertificate, test::ReportUser, test::ReportPassword,
                              {false, "MAIL"});
        FEnvironment->UseRelay(relay, FCertificate->CertFile());
        // The log is written only when its folder exists, and the wait for "Problem report
        // cancelled" further down depends on it.
        std::filesystem::create_directories(pelto::GetLogFolder());
        TCrashSubmitForm form;
        form.open();
        // Positions are compared later, so the window must have been laid out on the screen before
        // they are noted.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Fill(form, "Anna", "anna@example.org");
        auto* status = Control<QProgressBar>(form, "Status");
        const QRect place = status->geometry();
        const QRect outcome = Control<QLabel>(form, "LabelOutcome")->geometry();
        QVERIFY(!status->isVisible());
        Click(form, "ButtonSend");
        QVERIFY(status->isVisible());
        // The window stays responsive while the relay stalls.
        QTRY_VERIFY_WITH_TIMEOUT(HasEvent(relay, "MAIL stalled"), 30000);
        // 50 is the fourth step of the sequence 20, 30, 40, 50 that a successful send goes
        // through; the stall keeps the bar there.
        QTRY_COMPARE_WITH_TIMEOUT(status->value(), 50, 30000);
        QCOMPARE(status->geometry(), place);
        QCOMPARE(Control<QLabel>(form, "LabelOutcome")->geometry(), outcome);
        Click(form, "ButtonCancel");
        // Checked without waiting: Cancel must return the window to idle within the click, even
        // though the worker may still be winding down.
        QVERIFY(form.isVisible());
        QVERIFY(!status->isVisible());
        QCOMPARE(status->value(), 0);
        QVERIFY(Control<QPushButton>(form, "ButtonSend")->isEnabled());
        // The cancelled send's last calls, made once it has ended, find the window idle.
        QTRY_VERIFY_WITH_TIMEOUT(LogHas("Problem report cancelled"), 30000);
        // The log line shows that the worker has ended, but calls it queued may still be pending.
        // They are delivered now, and must neither move the bar nor close the window.
        test::DeliverQueued();
        QCOMPARE(status->value(), 0);
        QVERIFY(form.isVisible());

        Click(form, "ButtonSend");
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 30000);
        // Exactly one message after two sends: the second went through and the cancelled one left
        // nothing behind.
        QCOMPARE(relay.Messages().size(), size_t(1));
    }

    // The same button that stops a running send rejects the dialog when nothing is being sent.
    void CancelWhileIdleClosesTheWindow() {
        TCrashSubmitForm form;
        form.open();
        Click(form, "ButtonCancel");
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
    }

    // A window freed during a send waits for its worker, which never calls it again.
    void AWindowFreedWhileSendingEndsItsSend() {
        test::SmtpRelay relay(*FCertificate, test::ReportUser, test::ReportPassword,
                              {false, "MAIL"});
        FEnvironment->UseRelay(relay, FCertificate->CertFile());
        // Held by pointer so that the window can be destroyed in the middle of the test, while the
        // relay is still there.
        auto form = std::make_unique<TCrashSubmitForm>();
        form->open();
        Fill(*form, "Anna", "anna@example.org");
        Click(*form, "ButtonSend");
        QTRY_VERIFY_WITH_TIMEOUT(HasEvent(relay, "MAIL stalled"), 30000);
        // Destroyed while the relay stalls, so the worker is certain to be in the middle of its
        // exchange at this moment.
        form.reset();
        test::DeliverQueued(); // what the worker handed over finds no window
        QVERIFY(relay.Messages().empty());
    }

    // UseRelay is not called here, so the report environment names no relay.
    void WithoutARelaySendSaysSoAndSendsNothing() {
        TCrashSubmitForm form;
        form.open();
        Fill(form, "Anna", "anna@example.org");
        QString text;
        AnswerNextMessageBox(text);
        Click(form, "ButtonSend");
        // Polled, unlike the box for a bad address, so the test does not rely on this box
        // appearing before the click returns.
        QTRY_COMPARE_WITH_TIMEOUT(
            text,
            QString("Problem reports are not set up in this installation, so nothing was "
                    "sent."),
            30000);
        QVERIFY(form.isVisible());
        QVERIFY(Control<QPushButton>(form, "ButtonSend")->isEnabled());
    }

    // A failed send says why in one line under the bar, without the relay's address or the
    // password, and keeps the report for another try.
    void AFailedSendSaysWhy_data() {
        // cause selects how AFailedSendSaysWhy breaks the set-up; line is the exact text expected.
        // A new cause needs a matching branch there, or the send simply succeeds.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("line");
        QTest::newRow("login") << "login"
                               << "Not sent: the mail relay refused the login.";
        QTest::newRow("certificate") << "certificate"
                                     << "Not sent: the secure connection to the mail relay failed.";
        QTest::newRow("gone") << "gone"
                              << "Not sent: the mail relay could not be reached.";
        QTest::newRow("readable file")
            << "file"
            << "Not sent: other users can read Report.conf, which holds a password. Make it "
               "readable by you alone (chmod 600 %1).";
    }

    void AFailedSendSaysWhy() {
        QFETCH(QString, cause);
        QFETCH(QString, line);
        // A certificate unrelated to the relay's. Naming it as the one to trust makes the secure
        // connection fail.
        test::TestCertificate otherAuthority;
        auto relay = std::make_unique<test::SmtpRelay>(
            *FCertificate, test::ReportUser,
            cause == "login" ? std::string("another-password") : test::ReportPassword);
        // Worked out for every row, since the expected line is always filled in with it.
        const std::string path = pelto::GetAppDataFolder() + "/Report.conf";
        if (cause == "file") {
            std::filesystem::create_directories(pelto::GetAppDataFolder());
            std::ofstream(path) << "relay=127.0.0.1\nport=" << relay->Port()
                                << "\nuser=" << test::ReportUser
                                << "\npassword=" << test::ReportPassword
                                << "\nsupport=" << test::ReportSupport << "\n";
            // 0644 lets the group and others read the file, which is what must be refused; the 600
            // in the message leaves access to the owner alone.
            std::filesystem::permissions(path, std::filesystem::perms(0644));
        } else {
            FEnvironment->UseRelay(*relay, cause == "certificate" ? otherAuthority.CertFile()
                                                                  : FCertificate->CertFile());
        }
        // Only now, after the relay's details have been taken over: the settings still name its
        // port, but nothing listens there any more.
        if (cause == "gone")
            relay.reset();
        TCrashSubmitForm form;
        form.open();
        Fill(form, "Anna", "anna@example.org");
        auto* outcome = Control<QLabel>(form, "LabelOutcome");
        QVERIFY(outcome->isHidden());
        Click(form, "ButtonSend");
        QTRY_VERIFY_WITH_TIMEOUT(!outcome->isHidden(), 30000);
        // The path replaces %1 in the "readable file" row. The other lines have no such mark and
        // stay as they are.
        QCOMPARE(outcome->text(), line.arg(QString::fromStdString(path)));
        QVERIFY(!outcome->text().contains(QString::fromStdString(test::ReportPassword)));
        QVERIFY(form.isVisible());
        QVERIFY(Control<QPushButton>(form, "ButtonSend")->isEnabled());
        // A new try starts with the line gone.
        Click(form, "ButtonSend");
        // Checked directly after the click, before the second try can fail and bring the line
        // back.
        QVERIFY(outcome->isHidden());
        // The button is enabled again once that try has ended, so the row does not finish with a
        // send under way.
        QTRY_VERIFY_WITH_TIMEOUT(Control<QPushButton>(form, "ButtonSend")->isEnabled(), 30000);
    }

    // Clicks on the bar count, and so do clicks on its place while it is hidden.
    void TheTenthClickOnTheProgressBarRaisesOnce() {
        TCrashSubmitForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* status = Control<QProgressBar>(form, "Status");
        auto* group = Control<QWidget>(form, "GroupBox1");
        int raised = 0;
        for (int click = 1; click <= 25; ++click) {
            // Even clicks hit the visible bar and odd ones its hidden place, so the tenth click
            // comes only if both kinds add to one count. A bar that counted alone would reach just
            // 5 by then.
            status->setVisible(click % 2 == 0);
            try {
                // The hidden bar gets no mouse events, so the group box is clicked instead. The
                // bar's geometry is in its parent's coordinates, which fits only while the bar
                // lies directly in GroupBox1.
                if (status->isVisible())
                    QTest::mouseClick(status, Qt::LeftButton);
                else
                    QTest::mouseClick(group, Qt::LeftButton, {}, status->geometry().center());
            } catch (const std::runtime_error& error) {
                // The exception comes straight out of mouseClick, because the event is delivered
                // synchronously. Its text and the click's number are checked so that another error
                // is not taken for it.
                QCOMPARE(QString(error.what()), QString("Test exception"));
                QCOMPARE(click, 10);
                ++raised;
            }
        }
        // The loop runs to 25 to pass the twentieth click: a count that started over after ten
        // would raise twice.
        QCOMPARE(raised, 1);
    }

    void LogsOpensTheLogFolderWithoutMakingIt() {
        TUrlRecorder recorder;
        // Takes over file URLs for the whole program, so that no real file manager is opened
        // during the test.
        QDesktopServices::setUrlHandler("file", &recorder, "Open");
        TCrashSubmitForm form;
        form.show();
        Click(form, "ButtonLogs");
        // Removed before the first check: a failing check returns from the function, and the
        // handler would then point to a recorder that is gone.
        QDesktopServices::unsetUrlHandler("file");
        const QString logs = QString::fromStdString(pelto::GetAppDataFolder() + "/Logs");
        QCOMPARE(recorder.Urls, (QList<QUrl>{QUrl::fromLocalFile(logs)}));
        QVERIFY(!std::filesystem::exists(logs.toStdString()));
    }

    // With PELTO_SCREENSHOT_DIR set: the window as the user sees it, filled in and sending.
    void Screenshot() {
        const QByteArray folder = qgetenv("PELTO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("PELTO_SCREENSHOT_DIR is not set");
        TCrashSubmitForm form;
        form.show();
        Fill(form, "Zoë Ångström", "zoe@example.org");
        // The bar is shown and set by hand, so the picture needs neither a relay nor a running
        // send.
        Control<QProgressBar>(form, "Status")->show();
        Control<QProgressBar>(form, "Status")->setValue(40);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.grab().save(QString(folder) + "/CrashSubmitForm.png"));
    }
};

// Creates the QApplication that widgets need. The .moc include after it is required because the
// Q_OBJECT classes are defined in this source file.
QTEST_MAIN(CrashSubmitFormTest)
#include "ProblemReportForm_qtest.moc"
