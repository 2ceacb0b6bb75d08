#pragma once

#include "device/platform/RapiLibrary.h"

namespace pelto {

// Binds the Remote API library. Runs once at start-up, before any other thread exists;
// later calls do nothing once it has been bound.
void LoadRapi();
// Whether the library was bound.
bool RapiLoaded();
// The bound functions; null where the library lacks one (all null when not loaded).
const TRapiFunctions& RapiFunctions();

// Opens a Remote API session for this thread, waiting at most TimeoutMs for the device.
[[nodiscard]] bool RapiConnect(int TimeoutMs);
// Closes this thread's session.
bool RapiDisconnect() noexcept;

// The Connect flag of the remote operations: when asked, opens a session with
// RapiConnect (1000 ms unless told) and closes it again at the end of the scope.
class TRapiConnectScope {
  public:
    explicit TRapiConnectScope(bool Connect, int TimeoutMs = 1000);
    ~TRapiConnectScope();
    TRapiConnectScope(const TRapiConnectScope&) = delete;
    TRapiConnectScope& operator=(const TRapiConnectScope&) = delete;

    // False when a session was asked for and could not be opened.
    bool Ok() const { return FOk; }

  private:
    bool FOpened = false;
    bool FOk = true;
};

} // namespace pelto
