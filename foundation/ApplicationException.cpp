/*
 * Routes escaped exceptions to one process-wide handler, or to the log while none is set.
 */
#include "foundation/ApplicationException.h"

#include "foundation/Log.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace pelto {
namespace {
std::atomic<TApplicationExceptionHandler> applicationHandler{nullptr};
}

void SetApplicationExceptionHandler(TApplicationExceptionHandler Handler) {
    applicationHandler.store(Handler);
}

// An exception_ptr can be read only by throwing it again. A null one falls through to the fixed
// text.
std::string ExceptionMessage(std::exception_ptr Error) {
    try {
        if (Error)
            std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

void HandleApplicationException(TObject* Sender, std::exception_ptr Error) {
    // Loaded once, so the handler tested is the one called even if another thread replaces it.
    if (TApplicationExceptionHandler handler = applicationHandler.load()) {
        handler(Sender, Error);
        return;
    }
    WriteLog("Unhandled exception: " + ExceptionMessage(Error));
}

} // namespace pelto
