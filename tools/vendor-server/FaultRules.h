#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pelto::vendor {

// One misbehaviour of the server for the requests that match it.
struct TFault {
    std::string Path;                // exact request path, or a prefix when it ends with '*'
    std::string Method;              // "GET" or "HEAD"; empty: both
    int Skip = 0;                    // matching requests to let pass before it applies
    int Times = -1;                  // how many requests it still applies to; -1: all
    int Status = 0;                  // answer with this status instead
    std::optional<std::string> Body; // the body of that answer, as HTML; default "fault\n"
    int64_t CutAfter = -1;           // close the connection after this many body bytes
    bool IgnoreRange = false;        // answer ranged requests with the whole file
    int StallMs = 0;                 // wait this long before the header (or at StallAfter)
    int64_t StallAfter = -1;         // body bytes to send before the stall
    std::string Redirect;            // Location of a redirect answer, sent as it is
    int RedirectStatus = 302;
    bool NoLength = false;      // chunked body without Content-Length
    int64_t RangeStart = -1;    // answer a ranged request from this byte, whatever it asked
    int64_t RangeLength = -1;   // answer a ranged request with at most this many bytes
    bool PartialAlways = false; // answer a request without a range with 206 and Content-Range
    int DripMs = 0;             // send the body in small pieces, this long apart
    int DripBytes = 1;          // the size of one such piece
    bool Portal = false;        // a captive portal: 200 and a login page for GET and HEAD,
                                // ranged or not
    std::string Type;           // content type of the portal's page; default "text/html"
};

// Builds a fault from the query parameters of a control request; nothing on bad input.
// Parameters: path, method, skip, times, status, body (with status: the HTML body, empty for
// none), cut, ignore_range, stall_ms, stall_after, redirect, redirect_status, no_length,
// range_start, range_length, partial_always, drip_ms, drip_bytes, portal (with body: its
// page), type.
std::optional<TFault> ParseFault(const std::multimap<std::string, std::string>& Params);

// The faults in force and the log of requests, shared by the server's threads.
class TFaultRules {
  public:
    void Add(TFault Fault);
    void Clear();
    // The first fault that applies to this request, counted as used.
    std::optional<TFault> Take(const std::string& Method, const std::string& Path);

    void Record(std::string Line);
    std::vector<std::string> Requests() const;

  private:
    mutable std::mutex FLock;
    std::vector<TFault> FFaults;
    std::vector<std::string> FRequests;
};

} // namespace pelto::vendor
