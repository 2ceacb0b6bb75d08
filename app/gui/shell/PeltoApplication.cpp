/*
 * Two routes end in ReportException: notify catches what leaves an event handler, and a callback
 * installed from construction to destruction takes the errors the core passes on.
 */
#include "app/gui/shell/PeltoApplication.h"

#include "app/gui/crash/CrashReporter.h"
#include "foundation/ApplicationException.h"

namespace pelto::gui {
namespace {
void ReportApplicationException(TObject*, std::exception_ptr Error) {
    ReportException(Error);
}
} // namespace

TPeltoApplication::TPeltoApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {
    SetApplicationExceptionHandler(ReportApplicationException);
}

TPeltoApplication::~TPeltoApplication() {
    SetApplicationExceptionHandler(nullptr);
}

bool TPeltoApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ReportException(std::current_exception());
    }
    // Reached only after an exception; the event then counts as not handled.
    return false;
}

} // namespace pelto::gui
