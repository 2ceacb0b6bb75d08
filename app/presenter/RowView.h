#pragma once

#include "foundation/PeltoInfo.h"
#include "foundation/PeltoTypes.h"

#include <optional>
#include <span>
#include <string>

namespace pelto {
struct TSessionDevice;
}

namespace pelto::presenter {

// What one update row of the main window shows for a device, apart from its title.
struct TRowView {
    std::string Status;
    bool ProgressShown = false;
    int Percent = 0;
    std::string ProgressText;
    bool ButtonShown = false;
    bool ButtonEnabled = true;
    bool CancelShown = false;
    bool CancelEnabled = true;

    bool operator==(const TRowView&) const = default;
};

// A row's fixed words: its button, its Cancel, and the names that screen readers give its
// progress bar, its time left and its Cancel.
struct TRowLabels {
    std::string Button;
    std::string Cancel;
    std::string ProgressName;
    std::string TimeLeftName;
    std::string CancelName;

    bool operator==(const TRowLabels&) const = default;
};
TRowLabels RowLabels(TUpdateType Type);

// The row's title: "Software version 5.9", "Airspace", "Vector maps".
std::string RowTitle(const TPeltoInfo& Dev, TUpdateType Type);

// The row for the state of Type on Dev. Empty when the row is to keep what it showed: a
// state that speaks of an update the device holds no record of.
std::optional<TRowView> RowViewFor(const TPeltoInfo& Dev, TUpdateType Type);
// The same among the devices shown: the maps go to one device at a time, so the maps button
// waits while any device's maps are busy.
std::optional<TRowView> RowViewFor(const TPeltoInfo& Dev, TUpdateType Type,
                                   std::span<const TSessionDevice> Shown);
// Whether the maps of any device shown are being downloaded or written.
bool AnyMapsBusy(std::span<const TSessionDevice> Shown);
// Whether the "What's new?" link shows: the device has a version to offer.
bool WhatsNewShown(const TPeltoInfo& Dev);

// "%d min left" with the whole minutes of TimeLeft (days), or "Almost done" below one.
std::string TimeLeftText(double TimeLeft);
// A transfer rate in whole KB/s, halves rounded to the even neighbour.
long KilobytesPerSecond(double TransferRate);

} // namespace pelto::presenter
