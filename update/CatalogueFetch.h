#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

namespace pelto {

class THttpClient;

// Largest catalogue body accepted; a longer one fails the fetch.
constexpr size_t CatalogueSizeLimit = size_t{4} * 1024 * 1024;

// Longest a catalogue fetch may take in all, beside the client's idle limit: a server that
// drips its answer must not hold up the pass and with it the detection of devices.
constexpr std::chrono::milliseconds CatalogueTimeLimit = std::chrono::minutes(3);

// Replaces CatalogueTimeLimit for every later fetch, on any thread (tests).
void SetCatalogueTimeLimit(std::chrono::milliseconds Limit);

// Lets another thread end the catalogue fetches of a thread that installed it: the one
// running and every later one. A thread that is told to stop must not sit out a stalled
// server once per catalogue.
class TCatalogueCancel {
  public:
    void Cancel() noexcept;

    // Used by the fetch around its request; Client stops as soon as Cancel is called.
    void Attach(THttpClient* Client);
    void Detach();

  private:
    std::atomic<bool> FCancelled{false};
    std::mutex FLock;
    THttpClient* FClient = nullptr;
};

// Catalogue fetches on the calling thread obey Cancel from now on (nullptr: none).
void SetCatalogueCancel(TCatalogueCancel* Cancel);

// One GET of URL into Body on a client of its own, with the system proxy. False when no
// complete answer arrived or the thread's fetches were cancelled; never raises.
bool FetchCatalogue(const std::string& URL, std::string& Body);

} // namespace pelto
