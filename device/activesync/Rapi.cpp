/*
 * Holds the process-wide table of Remote API functions and opens and closes sessions through it.
 * LoadRapi fills the table, and RapiConnect and RapiDisconnect check that it is loaded before
 * calling into it. TRapiConnectScope ties the two to a scope.
 */
#include "device/activesync/Rapi.h"

#include "foundation/platform/HandOver.h"

#include <atomic>
#include <mutex>

namespace pelto {
namespace {

TRapiFunctions GFunctions;
std::atomic<bool> GLoaded{false};
std::mutex GLoadLock;

} // namespace

void LoadRapi() {
    std::lock_guard<std::mutex> lock(GLoadLock);
    if (GLoaded)
        return;
    TRapiFunctions functions;
    if (OpenRapiLibrary(functions)) {
        GFunctions = functions;
        // Set after the table is filled, so a thread that sees true also sees the functions. A
        // failed load leaves it false, and a later call tries again.
        GLoaded = true;
    }
}

bool RapiLoaded() {
    return GLoaded;
}

const TRapiFunctions& RapiFunctions() {
    return GFunctions;
}

bool RapiConnect(int TimeoutMs) {
    if (!RapiLoaded() || !GFunctions.CeRapiInitEx)
        return false;
    RAPIINIT init{sizeof(RAPIINIT), RAPI_NO_EVENT, RAPI_E_FAIL};
    const int32_t accepted = GFunctions.CeRapiInitEx(&init);
    // A refused request has no event to wait for.
    if (accepted != RAPI_S_OK)
        return false;
    if (WaitRapiInitEvent(init.heRapiInit, TimeoutMs)) {
        platform::AcquireHandOver(&init);
        if (init.hrRapiInit == RAPI_S_OK)
            return true;
    }
    // Accepted but not up in time, or up with an error: withdraw the request.
    if (GFunctions.CeRapiUninit)
        GFunctions.CeRapiUninit();
    return false;
}

bool RapiDisconnect() noexcept {
    if (!RapiLoaded() || !GFunctions.CeRapiUninit)
        return false;
    return GFunctions.CeRapiUninit() != RAPI_E_FAIL;
}

TRapiConnectScope::TRapiConnectScope(bool Connect, int TimeoutMs) {
    // FOk stays true and FOpened false here: the caller's own session is used and left open.
    if (!Connect)
        return;
    FOpened = RapiConnect(TimeoutMs);
    FOk = FOpened;
}

TRapiConnectScope::~TRapiConnectScope() {
    if (FOpened)
        RapiDisconnect();
}

} // namespace pelto
