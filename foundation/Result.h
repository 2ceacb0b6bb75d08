#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace pelto {

// Why an operation failed, as far as its caller can act on it. The text says the rest, for
// the log; the code decides what happens next (a full card is not retried like a server
// that did not answer).
enum class EFailure {
    Cancelled,   // the user or the program's end stopped it
    TimedOut,    // a deadline passed
    Network,     // no connection, refused, reset, a proxy or TLS failure
    Server,      // the server answered, but not with what was asked for (HTTP 5xx, 3xx...)
    NotFound,    // the server or the device has no such thing (HTTP 404, a missing file)
    BadData,     // what arrived cannot be right: too large, malformed, a wrong digest
    DeviceFull,  // the device has no room for it
    DeviceGone,  // the device was unplugged or its medium can no longer be reached
    DeviceWrite, // the device refused a write for another reason
    LocalFile,   // a file of this computer (download folder, cache) could not be used
};

// A failure's code and its text for the log (plain English, never shown raw).
struct TFailure {
    EFailure Code;
    std::string Reason;
};

// The outcome of an operation that can fail: a value, or the failure with its reason.
// Not to be dropped: a result left unread is a failure nobody heard of.
template <typename T> class [[nodiscard]] TResult {
  public:
    TResult(T Value) : FState(std::in_place_index<0>, std::move(Value)) {}
    TResult(TFailure Failure) : FState(std::in_place_index<1>, std::move(Failure)) {}

    bool Ok() const { return FState.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // Only when Ok().
    T& Value() & { return std::get<0>(FState); }
    const T& Value() const& { return std::get<0>(FState); }
    T&& Value() && { return std::get<0>(std::move(FState)); }

    // Only when !Ok().
    const TFailure& Failure() const { return std::get<1>(FState); }
    EFailure Code() const { return Failure().Code; }
    const std::string& Reason() const { return Failure().Reason; }

  private:
    std::variant<T, TFailure> FState;
};

// An operation that yields nothing but can fail.
template <> class [[nodiscard]] TResult<void> {
  public:
    TResult() = default;
    TResult(TFailure Failure) : FFailure(std::move(Failure)), FOk(false) {}

    bool Ok() const { return FOk; }
    explicit operator bool() const { return Ok(); }

    const TFailure& Failure() const { return FFailure; }
    EFailure Code() const { return FFailure.Code; }
    const std::string& Reason() const { return FFailure.Reason; }

  private:
    TFailure FFailure{EFailure::LocalFile, {}};
    bool FOk = true;
};

using TStatus = TResult<void>;

inline TFailure Fail(EFailure Code, std::string Reason) {
    return TFailure{Code, std::move(Reason)};
}

// The log's word for a failure's code.
const char* FailureName(EFailure Code);

} // namespace pelto
