#include "update/engine/MergeDevices.h"

#include <algorithm>

namespace pelto {

void MergeDevices(std::vector<TPeltoInfo*>& Found, std::vector<TPeltoInfo*>& Known,
                  std::vector<TPeltoInfo*>& NewDevices, std::vector<TPeltoInfo*>& GoneDevices) {
    for (size_t i = Found.size(); i-- > 0;) {
        TPeltoInfo* entry = Found[i];
        const auto known = std::find_if(Known.begin(), Known.end(), [entry](const TPeltoInfo* dev) {
            return dev->Equals(entry);
        });
        if (known == Known.end()) {
            NewDevices.push_back(entry);
            continue;
        }
        delete entry;
        Found[i] = *known;
        Known.erase(known);
    }
    GoneDevices.insert(GoneDevices.end(), Known.begin(), Known.end());
    Known.clear();
}

} // namespace pelto
