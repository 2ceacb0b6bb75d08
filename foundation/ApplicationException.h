#pragma once

#include "foundation/Object.h"

#include <exception>
#include <string>

namespace pelto {

// Where an exception goes that escapes an event handler run from a message loop: the
// application's global handler. The GUI installs the crash reporter; until then the
// exception is logged.
using TApplicationExceptionHandler = void (*)(TObject* Sender, std::exception_ptr Error);

void SetApplicationExceptionHandler(TApplicationExceptionHandler Handler);
// The message of an error, for a log line; "unknown error" when it carries none.
std::string ExceptionMessage(std::exception_ptr Error);
void HandleApplicationException(TObject* Sender, std::exception_ptr Error);

} // namespace pelto
