#include "foundation/PeltoUpdateInfo.h"

namespace pelto {

TPeltoUpdateInfo::TPeltoUpdateInfo() : FRefCntCS(new std::mutex) {}

bool ReleaseUpdateInfo(TPeltoUpdateInfo* Info, bool DropReference) {
    if (!Info)
        return false;
    // Fetched before Info can be deleted, because the mutex is still needed for the unlock and is
    // deleted last.
    std::mutex* guard = Info->GetRefCntCS();
    bool freed = false;
    guard->lock();
    if (DropReference)
        Info->DecRefCnt();
    if (!Info->HasRefs()) {
        delete Info;
        freed = true;
    }
    guard->unlock();
    if (freed)
        delete guard;
    return freed;
}

} // namespace pelto
