#include "net/RequestCancel.h"

#include "net/http/HttpClient.h"

namespace pelto {

void TRequestCancel::Cancel() noexcept {
    FCancelled.store(true);
    // The flag ends a request that has not started yet; Abort wakes one that waits.
    std::lock_guard guard(FLock);
    if (FClient)
        FClient->Abort();
}

void TRequestCancel::Attach(THttpClient* Client) {
    std::lock_guard guard(FLock);
    Client->StopFlag = &FCancelled;
    FClient = Client;
}

void TRequestCancel::Detach() {
    std::lock_guard guard(FLock);
    FClient = nullptr;
}

} // namespace pelto
