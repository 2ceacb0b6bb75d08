/*
 * Holds one connection request open for an object's lifetime, pairing an accepted CeRapiInitEx in
 * the constructor with one CeRapiUninit in the destructor.
 */
#include "device/activesync/ActiveSyncArrival.h"

#include "device/activesync/Rapi.h"
#include "device/platform/RapiLibrary.h"
#include "foundation/platform/HandOver.h"

namespace pelto {

TActiveSyncArrival::TActiveSyncArrival() {
    const TRapiFunctions& functions = RapiFunctions();
    if (!RapiLoaded() || !functions.CeRapiInitEx || !functions.CeRapiUninit)
        return;
    FAccepted = functions.CeRapiInitEx(&FInit) == RAPI_S_OK;
}

TActiveSyncArrival::~TActiveSyncArrival() {
    if (FAccepted)
        RapiFunctions().CeRapiUninit();
}

bool TActiveSyncArrival::Connected() const {
    // A timeout of 0 only polls; hrRapiInit is read only once the event is marked.
    if (!FAccepted || !WaitRapiInitEvent(FInit.heRapiInit, 0))
        return false;
    platform::AcquireHandOver(&FInit);
    return FInit.hrRapiInit == RAPI_S_OK;
}

} // namespace pelto
