#include "app/gui/shell/PeltoApplication.h"

#include "app/gui/crash/CrashReporter.h"
#include "foundation/ApplicationException.h"

#include <QThreadPool>

namespace pelto::gui {
namespace {

// How long a thread of Qt's pool waits for more work before it ends. Qt's raster painting and
// image scaling hand large fills to that pool, one thread per core up to 8 for one window's
// paint; with Qt's 30 s these waited for nothing long after a window was shown, all the
// while the program sat in the tray. The program gives the pool nothing of its own.
constexpr int PoolThreadIdleMs = 1000;

void ReportApplicationException(TObject*, std::exception_ptr Error) {
    ReportException(Error);
}
} // namespace

TPeltoApplication::TPeltoApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {
    SetApplicationExceptionHandler(ReportApplicationException);
    QThreadPool::globalInstance()->setExpiryTimeout(PoolThreadIdleMs);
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
