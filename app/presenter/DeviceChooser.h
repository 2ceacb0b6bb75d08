#pragma once

#include "foundation/PeltoInfo.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelto {
struct TSessionDevice;
}

namespace pelto::presenter {

// The main window shows one device at a time: the chooser above the rows picks it when
// more than one is connected.

// Whether the chooser shows: one device alone is shown without it.
bool ChooserShown(size_t DeviceCount);
// The chooser's items: the names of the devices shown, in the order they came.
std::vector<std::string> ChooserItems(std::span<const TSessionDevice> Shown);
// Which of Count devices is shown when the chooser stands at ChooserIndex: the only one,
// the one chosen, or the first when the choice names none (nothing chosen yet, or the
// device chosen went). None without a device.
std::optional<size_t> ShownIndex(size_t Count, int ChooserIndex);
// The name above the rows; Dev is null when no device is connected.
std::string DeviceNameText(const TPeltoInfo* Dev);
// "Repair Pelto" is offered while no device is connected, in the place of the rows.
bool RepairShown(const TPeltoInfo* Dev);

} // namespace pelto::presenter
