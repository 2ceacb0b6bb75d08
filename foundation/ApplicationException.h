#pragma once

#include "foundation/Object.h"

#include <exception>

namespace pelto {

// Where an exception goes that escapes an event handler run from a message loop: the
// application's global handler. The GUI installs the crash reporter; until then the
// exception is logged.
using TApplicationExceptionHandler = void (*)(TObject* Sender, std::exception_ptr Error);

void SetApplicationExceptionHandler(TApplicationExceptionHandler Handler);
void HandleApplicationException(TObject* Sender, std::exception_ptr Error);

} // namespace pelto
