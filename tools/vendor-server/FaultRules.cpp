/*
 * Turns the parameters of a control request into TFault records and decides which of them hits an
 * incoming request. ParseFault refuses the whole set on one bad parameter. Take walks the stored
 * faults in the order they were added and counts Skip and Times down in place; Record and Requests
 * keep a log that Take does not touch. One mutex guards both lists, and results leave as copies,
 * so a caller holds nothing that another thread can change.
 */
#include "tools/vendor-server/FaultRules.h"

#include <charconv>

namespace pelto::vendor {
namespace {

// The whole text must be the number: "12" parses, while "12x" stops before the end and fails.
// Empty text, leading spaces, a plus sign and values too large for T fail too.
template <typename T> bool ParseNumber(const std::string& Text, T& Value) {
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return error == std::errc() && end == Text.data() + Text.size();
}

bool Matches(const TFault& Fault, const std::string& Method, const std::string& Path) {
    if (!Fault.Method.empty() && Fault.Method != Method)
        return false;
    if (!Fault.Path.empty() && Fault.Path.back() == '*')
        return Path.compare(0, Fault.Path.size() - 1, Fault.Path, 0, Fault.Path.size() - 1) == 0;
    return Fault.Path == Path;
}

} // namespace

std::optional<TFault> ParseFault(const std::multimap<std::string, std::string>& Params) {
    TFault fault;
    for (const auto& [key, value] : Params) {
        bool ok = true;
        if (key == "path")
            fault.Path = value;
        else if (key == "method")
            fault.Method = value;
        else if (key == "skip")
            ok = ParseNumber(value, fault.Skip);
        else if (key == "times")
            ok = ParseNumber(value, fault.Times);
        else if (key == "status")
            ok = ParseNumber(value, fault.Status);
        else if (key == "body")
            fault.Body = value;
        else if (key == "cut")
            ok = ParseNumber(value, fault.CutAfter);
        else if (key == "ignore_range")
            fault.IgnoreRange = value != "0";
        else if (key == "stall_ms")
            ok = ParseNumber(value, fault.StallMs);
        else if (key == "stall_after")
            ok = ParseNumber(value, fault.StallAfter);
        else if (key == "redirect")
            fault.Redirect = value;
        else if (key == "redirect_status")
            ok = ParseNumber(value, fault.RedirectStatus);
        else if (key == "no_length")
            fault.NoLength = value != "0";
        else if (key == "range_start")
            ok = ParseNumber(value, fault.RangeStart);
        else if (key == "range_length")
            ok = ParseNumber(value, fault.RangeLength);
        else if (key == "partial_always")
            fault.PartialAlways = value != "0";
        else if (key == "drip_ms")
            ok = ParseNumber(value, fault.DripMs) && fault.DripMs >= 0;
        else if (key == "drip_bytes")
            ok = ParseNumber(value, fault.DripBytes) && fault.DripBytes > 0;
        else if (key == "portal")
            fault.Portal = value != "0";
        else if (key == "type")
            fault.Type = value;
        else
            ok = false;
        if (!ok)
            return std::nullopt;
    }
    // Without a path parameter Path is still empty, and front() needs at least one character, so
    // the order of the tests matters.
    if (fault.Path.empty() || fault.Path.front() != '/')
        return std::nullopt;
    return fault;
}

void TFaultRules::Add(TFault Fault) {
    std::lock_guard guard(FLock);
    FFaults.push_back(std::move(Fault));
}

void TFaultRules::Clear() {
    std::lock_guard guard(FLock);
    FFaults.clear();
    FRequests.clear();
}

std::optional<TFault> TFaultRules::Take(const std::string& Method, const std::string& Path) {
    std::lock_guard guard(FLock);
    for (TFault& fault : FFaults) {
        if (fault.Times == 0 || !Matches(fault, Method, Path))
            continue;
        // A request let pass here still goes on to the later faults, and one of them may take it.
        // With skip 1 and times 2 the first match passes, the second and third get the fault, and
        // the fourth passes again.
        if (fault.Skip > 0) {
            --fault.Skip;
            continue;
        }
        // A negative count is not lowered, so it never reaches the 0 that retires a fault.
        if (fault.Times > 0)
            --fault.Times;
        return fault;
    }
    return std::nullopt;
}

void TFaultRules::Record(std::string Line) {
    std::lock_guard guard(FLock);
    FRequests.push_back(std::move(Line));
}

std::vector<std::string> TFaultRules::Requests() const {
    std::lock_guard guard(FLock);
    return FRequests;
}

} // namespace pelto::vendor
