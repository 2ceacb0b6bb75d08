#include "app/gui/crash/CrashDialog.h"
#include "app/gui/crash/CrashReporter.h"
#include "app/gui/crash/ErrorLog.h"
#include "app/gui/shell/PeltoApplication.h"
#include "foundation/AppFolder.h"
#include "foundation/ApplicationException.h"
#include "tests/app/gui/DialogTestSupport.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/TempDataFolder.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

using namespace pelto;
using namespace pelto::gui;

namespace {

// Throws from a real event handler, as the main window's test gesture does.
class TThrowingWidget : public QWidget {
  public:
    std::function<void()> Throw;

  protected:
    void mouseReleaseEvent(QMouseEvent*) override { Throw(); }
    void customEvent(QEvent*) override { Throw(); }
};

// Answers the next crash dialog with the button named ButtonName and remembers what it
// showed; the dialog runs its own loop, so the answer comes from a timer.
class TDialogAnswer : public QObject {
  public:
    explicit TDialogAnswer(const char* ButtonName) : FButtonName(ButtonName) {
        connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
        FTimer.start(20);
    }

    int Shown = 0;
    QThread* DialogThread = nullptr;
    QString Text;
    QString Advice;

  private:
    void Poll() {
        auto* dialog = qobject_cast<TCrashDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        ++Shown;
        DialogThread = dialog->thread();
        Text = dialog->findChild<QPlainTextEdit*>("MemoError")->toPlainText();
        Advice = dialog->findChild<QLabel*>("LabelAdvice")->text();
        test::SaveScreenshot(*dialog, "CrashDialog");
        QTest::mouseClick(dialog->findChild<QPushButton*>(FButtonName), Qt::LeftButton);
    }

    QString FButtonName;
    QTimer FTimer;
};

std::string ReadLog() {
    return test::ReadFile(ErrorLogFileName());
}

// The names in the Logs folder: what a write of the log left there.
std::set<std::string> LogsEntries() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(GetAppDataFolder() + "/Logs"))
        names.insert(entry.path().filename().string());
    return names;
}

int CountOf(const std::string& Text, const std::string& Part) {
    int count = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++count;
    return count;
}

} // namespace

class CrashReporterTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        FData = std::make_unique<test::ScopedDataFolder>();
        std::filesystem::create_directories(GetAppDataFolder() + "/Logs");
    }
    void cleanup() { FData.reset(); }

    // An exception that a handler lets out of a real event, of any type, reaches the
    // reporter: it is recorded with its type and shown with its words alone (a type name
    // tells the user nothing), and the program goes on.
    void HandlerExceptionReachesTheReporter_data() {
        QTest::addColumn<bool>("ByMouse");
        QTest::addColumn<int>("Kind");
        QTest::addColumn<QString>("Logged");
        QTest::addColumn<QString>("Shown");
        QTest::newRow("mouse, std") << true << 0 << "[std::runtime_error] Test Exception"
                                    << "Test Exception";
        QTest::newRow("posted, std") << false << 0 << "[std::runtime_error] Test Exception"
                                     << "Test Exception";
        QTest::newRow("posted, int") << false << 1 << "[int] unknown error"
                                     << "unknown error";
    }
    void HandlerExceptionReachesTheReporter() {
        QFETCH(bool, ByMouse);
        QFETCH(int, Kind);
        QFETCH(QString, Logged);
        QFETCH(QString, Shown);
        TThrowingWidget widget;
        widget.Throw = [Kind] {
            if (Kind == 0)
                throw std::runtime_error("Test Exception");
            throw 42;
        };
        widget.resize(100, 100);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));

        TDialogAnswer answer("ButtonContinue");
        if (ByMouse)
            QTest::mouseClick(&widget, Qt::RightButton, {}, QPoint(80, 80));
        else
            QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
        QTRY_COMPARE_WITH_TIMEOUT(answer.Shown, 1, 10000);
        QCOMPARE(answer.Text, Shown);
        QVERIFY(answer.Advice.contains("error log"));
        const std::string log = ReadLog();
        QCOMPARE(CountOf(log, Logged.toStdString()), 1);
        QVERIFY(log.ends_with(Logged.toStdString() + "\r\n"));
    }

    // Errors the core hands to the application's handler, also from a worker thread, are
    // reported too; the dialog then shows on the user-interface thread.
    void CoreErrorsFromAnyThreadAreReported() {
        TDialogAnswer answer("ButtonContinue");
        std::thread worker([] {
            HandleApplicationException(
                nullptr, std::make_exception_ptr(std::runtime_error("from a worker")));
        });
        worker.join();
        QCOMPARE(CountOf(ReadLog(), "] from a worker"), 1); // recorded before the worker went on
        QTRY_COMPARE_WITH_TIMEOUT(answer.Shown, 1, 10000);
        QCOMPARE(answer.DialogThread, QThread::currentThread());
        QVERIFY(answer.Text.contains("from a worker"));
    }

    // The same error again is shown but not written again.
    void RepeatIsNotWrittenAgain() {
        for (int i = 0; i < 2; ++i) {
            TDialogAnswer answer("ButtonContinue");
            ReportException(std::make_exception_ptr(std::logic_error("again")));
            QCOMPARE(answer.Shown, 1); // the dialog ran its own loop until answered
        }
        QCOMPARE(CountOf(ReadLog(), "again"), 1);
        TDialogAnswer answer("ButtonContinue");
        ReportException(std::make_exception_ptr(std::runtime_error("again")));
        QCOMPARE(CountOf(ReadLog(), "again"), 2); // another type is another report
    }

    // However many different reports come, the file keeps the newest within its limit, and
    // an old report that had to go may come back.
    void LogStaysWithinItsLimit() {
        const std::string file = ErrorLogFileName();
        const std::string longText(500, 'x');
        for (int i = 0; i < 1000; ++i) {
            const TErrorReport report{"std::runtime_error", std::to_string(i) + " " + longText};
            QCOMPARE(AppendErrorReport(file, report), elWritten);
            QVERIFY(std::filesystem::file_size(file) <= MaxErrorLogSize);
        }
        const std::string log = ReadLog();
        QVERIFY(std::filesystem::file_size(file) > MaxErrorLogSize - 1000);
        QVERIFY(log.ends_with("] 999 " + longText + "\r\n"));
        QCOMPARE(AppendErrorReport(file, {"std::runtime_error", "999 " + longText}), elRepeat);
        QCOMPARE(ReadLog(), log);
        QCOMPARE(log.find("] 0 "), std::string::npos);
        QCOMPARE(AppendErrorReport(file, {"std::runtime_error", "0 " + longText}), elWritten);

        // A message larger than the whole file is cut, and never breaks a line.
        QCOMPARE(AppendErrorReport(file, {"huge", std::string(300000, 'y') + "\nz"}), elWritten);
        QVERIFY(std::filesystem::file_size(file) <= MaxErrorLogSize);
        QCOMPARE(CountOf(ReadLog(), "\n"), CountOf(ReadLog(), "\r\n"));
    }

    // Where the log cannot be written, the user still learns of the error.
    void UnwritableLogStillShowsTheDialog_data() {
        QTest::addColumn<QString>("Blocker");
        QTest::newRow("Error.log is a folder") << "Logs/Error.log/x";
        QTest::newRow("Logs is a file") << "Logs";
        QTest::newRow("no Logs folder") << "";
    }
    void UnwritableLogStillShowsTheDialog() {
        QFETCH(QString, Blocker);
        std::filesystem::remove_all(GetAppDataFolder() + "/Logs");
        if (!Blocker.isEmpty())
            FData->Temp().WriteFile("Halvane/Pelto Updater/" + Blocker.toStdString(), "x");
        TDialogAnswer answer("ButtonContinue");
        ReportException(std::make_exception_ptr(std::runtime_error("disk trouble")));
        QCOMPARE(answer.Shown, 1);
        QVERIFY(answer.Text.contains("disk trouble"));
        QVERIFY(!answer.Advice.contains("error log")); // it is not there
        QCOMPARE(AppendErrorReport(ErrorLogFileName(), {"t", "m"}), elFailed);
    }

    // On a full disk the old log stays as it was, nothing half-written is left behind, and
    // the user still learns of the error.
    void FullDiskKeepsTheOldLog() {
        const std::string logs = GetAppDataFolder() + "/Logs";
        test::ScopedMount mount = test::ScopedMount::Tmpfs(logs, 64 * 1024LL);
        if (!mount.Mounted())
            QSKIP("mounting a small tmpfs needs root");
        QCOMPARE(AppendErrorReport(ErrorLogFileName(), {"std::runtime_error", "first"}), elWritten);
        const std::string before = ReadLog();
        {
            std::ofstream filler(logs + "/filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
                ;
        }
        QCOMPARE(AppendErrorReport(ErrorLogFileName(), {"std::runtime_error", "second"}), elFailed);
        QCOMPARE(ReadLog(), before);
        QCOMPARE(LogsEntries(), (std::set<std::string>{"Error.log", "filler"}));

        TDialogAnswer answer("ButtonContinue");
        ReportException(std::make_exception_ptr(std::runtime_error("disk full")));
        QCOMPARE(answer.Shown, 1);
        QVERIFY(!answer.Advice.contains("error log"));
        QCOMPARE(ReadLog(), before);
    }

    // Whatever another user planted beside the log under the name of a temporary file is
    // neither written through nor renamed over the log.
    void PlantedLinkBesideTheLogIsNotWrittenThrough() {
        const std::string logs = GetAppDataFolder() + "/Logs";
        const std::string target = FData->Temp().Path() + "/victim";
        FData->Temp().WriteFile("victim", "precious\n");
        for (const char* name : {"Error.log.new", "Error.log.tmp", "Error.log~"})
            std::filesystem::create_symlink(target, logs + "/" + name);
        TDialogAnswer answer("ButtonContinue");
        ReportException(std::make_exception_ptr(std::runtime_error("planted link")));
        QCOMPARE(answer.Shown, 1);
        QCOMPARE(test::ReadFile(target), std::string("precious\n"));
        QVERIFY(
            std::filesystem::is_regular_file(std::filesystem::symlink_status(ErrorLogFileName())));
        QVERIFY(ReadLog().ends_with("[std::runtime_error] planted link\r\n"));
        QVERIFY(std::filesystem::is_symlink(logs + "/Error.log.new"));
        std::set<std::string> left = LogsEntries();
        left.erase("main.log");
        QCOMPARE(left, (std::set<std::string>{"Error.log", "Error.log.new", "Error.log.tmp",
                                              "Error.log~"}));
    }

    // Each button gives its choice; closing the dialog otherwise is Continue.
    void DialogButtonsGiveTheirChoice_data() {
        QTest::addColumn<QString>("Button");
        QTest::addColumn<int>("Choice");
        QTest::newRow("continue") << "ButtonContinue" << int(ccContinue);
        QTest::newRow("restart") << "ButtonRestart" << int(ccRestart);
        QTest::newRow("close") << "ButtonClose" << int(ccClose);
        QTest::newRow("escape") << "" << int(ccContinue);
    }
    void DialogButtonsGiveTheirChoice() {
        QFETCH(QString, Button);
        QFETCH(int, Choice);
        TCrashDialog dialog("message", true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (Button.isEmpty())
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.findChild<QPushButton*>(Button), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(int(dialog.Choice()), Choice);
    }

    // Close ends the event loop through the normal way out, even one that starts later.
    void CloseEndsTheEventLoop() {
        CarryOutCrashChoice(ccClose);
        QTimer safetyNet;
        safetyNet.callOnTimeout([] { QCoreApplication::exit(99); });
        safetyNet.start(10000);
        QCOMPARE(QCoreApplication::exec(), 1);
    }

    // Restart starts the program again with its arguments once this one has ended: a copy
    // of this test program, restarted, leaves its mark.
    void RestartStartsTheProgramAgain() {
        const QString mark = QString::fromStdString(FData->Temp().Path()) + "/restart-mark";
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PELTO_RESTART_MARK", mark);
        child.setProcessEnvironment(environment);
        // The restarted copy outlives the child: it must not write into a closed pipe.
        child.setStandardOutputFile(mark + ".out");
        child.setStandardErrorFile(mark + ".out");
        child.start(QCoreApplication::applicationFilePath(), {"RestartChild"});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(test::ReadFile(mark.toStdString())),
                                  QString("first\nrestarted\n"), 30000);
    }

    // The child of RestartStartsTheProgramAgain; does nothing on its own.
    void RestartChild() {
        const char* mark = std::getenv("PELTO_RESTART_MARK");
        if (!mark)
            QSKIP("runs only as the child of RestartStartsTheProgramAgain");
        QFile file(mark);
        const bool restarted = file.exists();
        QVERIFY(file.open(QIODevice::Append));
        file.write(restarted ? "restarted\n" : "first\n");
        file.close();
        if (!restarted)
            CarryOutCrashChoice(ccRestart);
    }

  private:
    std::unique_ptr<test::ScopedDataFolder> FData;
};

int main(int argc, char** argv) {
    TPeltoApplication app(argc, argv);
    CrashReporterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CrashReporter_qtest.moc"
