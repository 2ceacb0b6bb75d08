/*
 * Turns the list of devices and the chooser's position into what the main window shows; an item's
 * index is also its device's index.
 */
#include "app/presenter/DeviceChooser.h"

#include "foundation/Translate.h"
#include "update/engine/UpdateSession.h"

namespace pelto::presenter {

bool ChooserShown(size_t DeviceCount) {
    return DeviceCount > 1;
}

std::vector<std::string> ChooserItems(std::span<const TSessionDevice> Shown) {
    std::vector<std::string> items;
    items.reserve(Shown.size());
    // An entry without a device still gets an item, an empty one, or the later indexes would
    // shift.
    for (const TSessionDevice& device : Shown)
        items.push_back(device.Dev ? device.Dev->GetName() : std::string());
    return items;
}

std::optional<size_t> ShownIndex(size_t Count, int ChooserIndex) {
    if (Count == 0)
        return std::nullopt;
    // The sign is tested before the cast, which would turn -1 into a huge number. Of 3 devices, 2
    // gives 2, while 3 and -1 give 0.
    if (Count > 1 && ChooserIndex >= 0 && static_cast<size_t>(ChooserIndex) < Count)
        return static_cast<size_t>(ChooserIndex);
    return 0;
}

std::string DeviceNameText(const TPeltoInfo* Dev) {
    return Dev ? Dev->GetName() : Tr("No Pelto connected");
}

bool RepairShown(const TPeltoInfo* Dev) {
    return Dev == nullptr;
}

} // namespace pelto::presenter
