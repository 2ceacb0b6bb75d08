#pragma once

#include "foundation/Result.h"
#include "net/ConnectionSettings.h"
#include "net/ServerConfig.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace pelto {

class TRequestCancel;

// Largest catalogue body accepted; a longer one fails the fetch.
constexpr size_t CatalogueSizeLimit = size_t{4} * 1024 * 1024;

// What the catalogue fetches of one refresh share, made by whoever starts the refresh and
// handed to each fetch: one deadline for them all (a server that drips its answers must
// not hold up the pass, and with it the detection of devices, once per catalogue), who may
// end them from another thread (a thread told to stop must not sit out a stalled server
// once per catalogue), and how servers are reached.
struct TCatalogueFetch {
    std::chrono::steady_clock::time_point Deadline;
    TConnectionSettings Connection;
    TServerConfig Servers;            // where the catalogues are
    TRequestCancel* Cancel = nullptr; // nullptr: none
};

// A refresh that starts now, with Config's refresh limit and connection settings.
TCatalogueFetch CatalogueFetchFor(const TServerConfig& Config, TRequestCancel* Cancel = nullptr);

// What a catalogue's answer may be: a web page (the FlarmNet download page is one), or only
// a text file, which a captive portal's login page must never pass for.
enum TCatalogueAnswer { caAny, caTextFile };

// One GET of URL within the refresh's deadline, as FetchText does it. Fails when no
// complete answer arrived in time, the refresh was cancelled, or a caTextFile answer is a
// web page; the failure is logged.
[[nodiscard]] TResult<std::string> FetchCatalogue(const TCatalogueFetch& Fetch,
                                                  const std::string& URL,
                                                  TCatalogueAnswer Answer = caAny);

} // namespace pelto
