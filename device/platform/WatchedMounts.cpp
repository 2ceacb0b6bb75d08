/*
 * Finds mounts and unmounts by comparing two sorted lists of mount points, the one kept from the
 * last call and a fresh one.
 */
#include "device/platform/WatchedMounts.h"

#include "device/platform/RemovableMedia.h"

#include <algorithm>

namespace pelto::platform {

// FLast is filled by Watched(), which reads the other two members, so they must stay declared
// before it. Mounts present at creation are thereby not reported as new.
TWatchedMounts::TWatchedMounts(std::vector<std::string> Folders, bool SystemMedia)
    : FFolders(std::move(Folders)), FSystemMedia(SystemMedia), FLast(Watched()) {}

std::vector<TMountChange> TWatchedMounts::TakeChanges() {
    std::vector<std::string> now = Watched();
    std::vector<TMountChange> changes;
    for (const std::string& gone : FLast)
        if (std::find(now.begin(), now.end(), gone) == now.end())
            changes.push_back({false, gone});
    for (const std::string& added : now)
        if (std::find(FLast.begin(), FLast.end(), added) == FLast.end())
            changes.push_back({true, added});
    // Replaced only after both comparisons. A point unmounted and mounted again between two calls
    // is in both lists and gives no change.
    FLast = std::move(now);
    return changes;
}

std::vector<std::string> TWatchedMounts::Watched() const {
    std::vector<std::string> points = ListWatchedMountPoints(FFolders, FSystemMedia);
    // A mount point stacked twice counts once.
    std::sort(points.begin(), points.end());
    // std::unique drops only equal neighbours, hence the sort before it.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

} // namespace pelto::platform
