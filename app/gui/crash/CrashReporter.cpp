#include "app/gui/crash/CrashReporter.h"

#include "app/gui/crash/ErrorLog.h"
#include "foundation/Log.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QThread>

#include <cstdlib>

namespace pelto::gui {
namespace {

// The program and arguments to start once this process has ended; set by a restart.
QString restartProgram;
QStringList restartArguments;

void StartAgain() {
    // After main() has returned, no lock of the old instance is held any more.
    QProcess::startDetached(restartProgram, restartArguments);
}

void EndApplication() {
    // Queued, so that an event loop that has not started yet ends as soon as it does.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

bool OnApplicationThread() {
    return qApp && QThread::currentThread() == qApp->thread();
}

void Ask(const TErrorReport& Report, bool Recorded) {
    // An error of a handler run by the dialog's own loop must not open a second dialog.
    static bool asking = false;
    if (asking)
        return;
    asking = true;
    TCrashChoice choice = ccContinue;
    try {
        TCrashDialog dialog(QString::fromStdString(Report.Message), Recorded,
                            QApplication::activeWindow());
        dialog.exec();
        choice = dialog.Choice();
    } catch (...) {
        WriteLog("Crash dialog failed");
    }
    asking = false;
    CarryOutCrashChoice(choice);
}

} // namespace

void ReportException(std::exception_ptr Error) {
    TErrorReport report;
    bool recorded = false;
    try {
        report = DescribeException(Error);
        WriteLog("Unhandled exception: [" + report.Type + "] " + report.Message);
        recorded = AppendErrorReport(ErrorLogFileName(), report) != elFailed;
    } catch (...) {
        // Reporting goes on with what is known.
    }
    // Windows need a QApplication; a plain core application only records.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    try {
        if (OnApplicationThread())
            Ask(report, recorded);
        else
            QMetaObject::invokeMethod(
                qApp, [report, recorded] { Ask(report, recorded); }, Qt::QueuedConnection);
    } catch (...) {
        // Nothing more can be done for this error.
    }
}

void CarryOutCrashChoice(TCrashChoice Choice) {
    switch (Choice) {
    case ccContinue:
        return;
    case ccRestart:
        if (restartProgram.isEmpty()) {
            restartProgram = QCoreApplication::applicationFilePath();
            restartArguments = QCoreApplication::arguments().mid(1);
            std::atexit(StartAgain);
        }
        EndApplication();
        return;
    case ccClose:
        EndApplication();
        return;
    }
}

} // namespace pelto::gui
