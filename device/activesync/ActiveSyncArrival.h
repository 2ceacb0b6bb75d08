#pragma once

#include "device/platform/RapiApi.h"
#include "foundation/platform/WaitObject.h"

namespace pelto {

// A connection request left open while the connection thread sleeps: the library signals
// its event when a device on ActiveSync comes up, so nobody has to ask again and again.
// Made, waited for and withdrawn on one thread (requests belong to their thread).
class TActiveSyncArrival {
  public:
    TActiveSyncArrival();
    // Withdraws the request, and closes the session when it came up.
    ~TActiveSyncArrival();
    TActiveSyncArrival(const TActiveSyncArrival&) = delete;
    TActiveSyncArrival& operator=(const TActiveSyncArrival&) = delete;

    // What the library marks when the request completes; none when no request could be made
    // (no library, or refused at once).
    platform::TWaitObject Event() const {
        return FAccepted ? platform::TWaitObject{RapiEventNative(FInit.heRapiInit)}
                         : platform::TWaitObject{};
    }
    // After Event was marked: whether the connection is up.
    bool Connected() const;

  private:
    RAPIINIT FInit{sizeof(RAPIINIT), RAPI_NO_EVENT, RAPI_E_FAIL};
    bool FAccepted = false;
};

} // namespace pelto
