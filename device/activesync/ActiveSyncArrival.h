#pragma once

#include "device/platform/RapiApi.h"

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

    // The descriptor that becomes readable when the request completes; -1 when no request
    // could be made (no library, or refused at once).
    int Event() const { return FAccepted && FInit.heRapiInit >= 0 ? FInit.heRapiInit : -1; }
    // After Event became readable: whether the connection is up.
    bool Connected() const;

  private:
    RAPIINIT FInit{sizeof(RAPIINIT), -1, RAPI_E_FAIL};
    bool FAccepted = false;
};

} // namespace pelto
