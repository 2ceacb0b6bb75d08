#pragma once

#include <atomic>
#include <mutex>

namespace pelto {

class THttpClient;

// Lets another thread end the requests it is handed to: the one running and every later
// one. A piece of work that is told to stop must not sit out a stalled server once per
// request.
class TRequestCancel {
  public:
    // Any thread.
    void Cancel() noexcept;
    bool Cancelled() const noexcept { return FCancelled.load(); }

    // Around one request on the requesting thread: Client stops as soon as Cancel is called.
    void Attach(THttpClient* Client);
    void Detach();

  private:
    std::atomic<bool> FCancelled{false};
    std::mutex FLock;
    THttpClient* FClient = nullptr;
};

} // namespace pelto
