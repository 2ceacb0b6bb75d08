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

void HandleApplicationException(TObject* Sender, std::exception_ptr Error) {
    if (TApplicationExceptionHandler handler = applicationHandler.load()) {
        handler(Sender, Error);
        return;
    }
    try {
        if (Error)
            std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        WriteLog(std::string("Unhandled exception: ") + e.what());
    } catch (...) {
        WriteLog("Unhandled exception");
    }
}

} // namespace pelto
