/*
 * Turns a failure code into a short English text held in a string literal, so callers may keep the
 * pointer and must not free it.
 */
#include "foundation/Result.h"

namespace pelto {

const char* FailureName(EFailure Code) {
    switch (Code) {
    case EFailure::Cancelled:
        return "cancelled";
    case EFailure::TimedOut:
        return "timed out";
    case EFailure::Network:
        return "network";
    case EFailure::Server:
        return "server";
    case EFailure::NotFound:
        return "not found";
    case EFailure::BadData:
        return "bad data";
    case EFailure::DeviceFull:
        return "device full";
    case EFailure::DeviceGone:
        return "device gone";
    case EFailure::DeviceWrite:
        return "device write";
    case EFailure::LocalFile:
        return "local file";
    }
    // Catches a value without a case, so the result is never null.
    return "unknown";
}

} // namespace pelto
