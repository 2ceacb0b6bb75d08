#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace pelto {

class THttpClient;

// Largest catalogue body accepted; a longer one fails the fetch.
constexpr size_t CatalogueSizeLimit = size_t{4} * 1024 * 1024;

// One deadline for the catalogue fetches of one refresh on the calling thread, from its
// creation on while it lives: a server that drips its answers must not hold up the pass,
// and with it the detection of devices, once per catalogue. A fetch outside any deadline
// has the configured refresh limit to itself.
class TCatalogueDeadline {
  public:
    explicit TCatalogueDeadline(std::chrono::milliseconds Limit);
    ~TCatalogueDeadline();
    TCatalogueDeadline(const TCatalogueDeadline&) = delete;
    TCatalogueDeadline& operator=(const TCatalogueDeadline&) = delete;

  private:
    std::optional<std::chrono::steady_clock::time_point> FOuter;
};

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

// What a catalogue's answer may be: a web page (the FlarmNet download page is one), or only
// a text file, which a captive portal's login page must never pass for.
enum TCatalogueAnswer { caAny, caTextFile };

// One GET of URL into Body on a client of its own, with the system proxy, within the
// thread's deadline. False when no complete answer arrived in time, the thread's fetches
// were cancelled, or a caTextFile answer is a web page; never raises.
bool FetchCatalogue(const std::string& URL, std::string& Body, TCatalogueAnswer Answer = caAny);

} // namespace pelto
