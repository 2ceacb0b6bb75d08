/*
 * Pairs each found device with at most one known object, so that a device's object outlives the
 * pass that first found it.
 */
#include "update/engine/MergeDevices.h"

#include <algorithm>

namespace pelto {

void MergeDevices(TPeltoInfoList& Found, TPeltoInfoList& Known, TPeltoInfoList& NewDevices,
                  TPeltoInfoList& GoneDevices) {
    for (size_t i = Found.size(); i-- > 0;) {
        const TPeltoInfo* entry = Found[i].get();
        const auto known = std::find_if(Known.begin(), Known.end(),
                                        [entry](const auto& dev) { return dev->Equals(entry); });
        if (known == Known.end()) {
            NewDevices.push_back(Found[i]);
            continue;
        }
        Found[i] = *known;
        // Taken out once matched, so a second equal entry of Found counts as new.
        Known.erase(known);
    }
    GoneDevices.insert(GoneDevices.end(), Known.begin(), Known.end());
    Known.clear();
}

} // namespace pelto
