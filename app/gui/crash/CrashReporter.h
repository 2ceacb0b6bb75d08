#pragma once

#include "app/gui/crash/CrashDialog.h"

#include <exception>

namespace pelto::gui {

// The program's crash reporter, for exceptions that escaped an event handler. Records the
// error in the diagnostic log and in Logs/Error.log (see ErrorLog.h), then asks the user
// with a TCrashDialog and carries out the choice. Never throws: when the log cannot be
// written the dialog still shows. Called on another thread, it records at once and asks on
// the user-interface thread. An error raised while the dialog is open is only recorded.
void ReportException(std::exception_ptr Error);

// What each choice does. Continue: nothing. Close: the application's event loop ends with
// exit code 1, through the normal shutdown (also when it has not started yet). Restart: as
// Close, and once the program has ended, so that its single-instance lock is free again,
// it is started anew with the same arguments.
void CarryOutCrashChoice(TCrashChoice Choice);

} // namespace pelto::gui
