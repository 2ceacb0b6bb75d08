#pragma once

#include "foundation/Result.h"
#include "net/ConnectionSettings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelto {

class TRequestCancel;

// One bounded GET of a text: a catalogue, a feed.
struct TTextRequest {
    std::string Url;
    std::chrono::milliseconds TimeLimit{0}; // the whole request, however steadily it drips;
                                            // zero: only the client's idle limit
    size_t SizeLimit = SIZE_MAX;            // a longer body fails the fetch
    TConnectionSettings Connection;
    TRequestCancel* Cancel = nullptr; // ends the fetch from another thread; nullptr: none
};

// The answer of a fetch that succeeded.
struct TFetchedText {
    std::string Body;
    std::vector<std::string> Header; // the answer's header lines
    std::string Url;                 // the address that answered, after redirects
    int Status = 0;
};

// Fetches Request.Url on a client of its own, on the calling thread. Only a complete 2xx
// answer within both limits succeeds; the failure says why (Cancelled, TimedOut, NotFound,
// Server, BadData for a body past the size limit, Network). Never raises.
[[nodiscard]] TResult<TFetchedText> FetchText(const TTextRequest& Request);

} // namespace pelto
