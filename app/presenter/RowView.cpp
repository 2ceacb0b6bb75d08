/*
 * Turns the state of one kind of update on one device into what its row shows. The first
 * RowViewFor picks status, button, progress and cancel by state, with the helpers above it
 * supplying the status words and TimeLeftText and KilobytesPerSecond the figures. The second one
 * starts from that result and adds the one rule that looks across devices, for maps. Both give no
 * value when there is nothing to show, so callers must test the result.
 */
#include "app/presenter/RowView.h"

#include "foundation/Format.h"
#include "foundation/TrFormat.h"
#include "foundation/Translate.h"
#include "foundation/VersionText.h"
#include "update/engine/UpdateRules.h"
#include "update/engine/UpdateSession.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace pelto::presenter {
namespace {

// The first words of a running transfer's status.
std::string ProgressWords(TUpdateState State, TUpdateType Type) {
    // The state goes before the type: a version being installed reads "Updating" as well.
    if (State == usUpdating)
        return Tr("Updating");
    return Type == utVersion ? Tr("Downloading version") : Tr("Downloading");
}

// Upt must exist, which RowViewFor checks first. A maps row also names the file and counts from 1:
// FileIndex 1 of 5 files at 40 percent ends in "- 2 / 5 (40 %)".
std::string ProgressStatus(const TPeltoInfo& Dev, TUpdateType Type, const TPeltoUpdateInfo& Upt) {
    const TUpdProgress& progress = Dev.UpdProgress[Type];
    const std::string words = ProgressWords(progress.State, Type);
    const int percent = progress.PercentDone;
    if (Type == utVersion)
        return Format("%s %s (%d %s)", words, FormatVersion(Upt.UpdateVersion), percent, "%");
    if (Type != utMaps)
        return Format("%s (%d %s)", words, percent, "%");
    const auto count = static_cast<int>(Upt.UpdateFiles.size());
    const int index = progress.FileIndex;
    // The index comes from the worker; one out of range names no file.
    const std::string file = index >= 0 && index < count ? Upt.UpdateFiles[index] : std::string();
    return Format("%s %s - %d / %d (%d %s)", words, file, index + 1, count, percent, "%");
}

std::string AvailableStatus(TUpdateType Type, const TPeltoUpdateInfo& Upt) {
    const auto count = static_cast<int>(Upt.UpdateFiles.size());
    if (Type == utVersion)
        return Tr("New version available");
    if (Type == utMaps)
        return TrFormat("%d standard map files available", count);
    return TrFormat("%d new airspaces available", count);
}

// Whether the row would claim "Up to date" for a check that was never made. The airspace
// row's button brings the FlarmNet file too, so its verdict covers that check as well.
bool UpToDateUnchecked(const TPeltoInfo& Dev, TUpdateType Type) {
    if (Dev.UpdProgress[Type].State != usUpToDate)
        return false;
    // For airspace one failed check of the two is enough to withdraw the claim.
    return TUpdateSession::CouldNotCheck(Dev, Type) ||
           (Type == utAirspace && TUpdateSession::CouldNotCheck(Dev, utFlarm));
}

} // namespace

TRowLabels RowLabels(TUpdateType Type) {
    // One literal per row, so that each is translated as a whole.
    switch (Type) {
    case utVersion:
        return {Tr("Update Pelto"), Tr("Cancel"), Tr("Software version progress"),
                Tr("Software version time left"), Tr("Cancel software update")};
    case utAirspace:
        return {Tr("Update Airspace"), Tr("Cancel"), Tr("Airspace progress"),
                Tr("Airspace time left"), Tr("Cancel airspace update")};
    default:
        return {Tr("Update Maps"), Tr("Cancel"), Tr("Vector maps progress"),
                Tr("Vector maps time left"), Tr("Cancel maps update")};
    }
}

std::string RowTitle(const TPeltoInfo& Dev, TUpdateType Type) {
    switch (Type) {
    case utVersion:
        return Tr("Software version") + " " + FormatVersion(Dev.SoftwareVersion);
    case utAirspace:
        return Tr("Airspace");
    default:
        return Tr("Vector maps");
    }
}

std::optional<TRowView> RowViewFor(const TPeltoInfo& Dev, TUpdateType Type) {
    const TUpdProgress& progress = Dev.UpdProgress[Type];
    // Borrowed from Dev and possibly null; the running and available states need it and give no
    // view without it.
    const TPeltoUpdateInfo* upt = Dev.Update[Type].get();
    TRowView view;
    switch (progress.State) {
    case usNone:
        view.Status = Type == utVersion ? Tr("Failed to download version info") : Tr("Configuring");
        break;
    case usUpToDate:
        view.Status =
            UpToDateUnchecked(Dev, Type) ? Tr("Could not check for updates") : Tr("Up to date");
        break;
    case usReady:
        view.Status = Tr("Ready to update");
        view.ButtonShown = true;
        // The button can be shown yet disabled, when CanStart refuses.
        view.ButtonEnabled = CanStart(Type, progress.State);
        break;
    case usRebootNeeded:
        view.Status = Tr("Updated - please reboot your Pelto");
        break;
    case usUpdating:
    case usDownloading:
        if (!upt)
            return std::nullopt;
        view.Status = ProgressStatus(Dev, Type, *upt);
        view.ProgressShown = true;
        view.Percent = progress.PercentDone;
        view.CancelShown = true;
        // Disabled in one case only: a version that is still downloading. Once it is in
        // usUpdating, Cancel works again.
        view.CancelEnabled = progress.State == usUpdating || Type != utVersion;
        // Time left and rate are given for maps alone; other rows keep ProgressText as TRowView
        // starts with it.
        if (Type == utMaps)
            view.ProgressText = Format("%s (%d KB/s)", TimeLeftText(progress.TimeLeft),
                                       KilobytesPerSecond(progress.TransferRate));
        break;
    case usAvailable:
        if (!upt)
            return std::nullopt;
        view.Status = AvailableStatus(Type, *upt);
        view.ButtonShown = true;
        break;
    default:
        return std::nullopt;
    }
    return view;
}

std::optional<TRowView> RowViewFor(const TPeltoInfo& Dev, TUpdateType Type,
                                   std::span<const TSessionDevice> Shown) {
    std::optional<TRowView> view = RowViewFor(Dev, Type);
    // A maps transfer on any shown device, this one included, blocks the maps button. The rule
    // only disables, so a button the first overload left disabled stays so.
    if (view && Type == utMaps && AnyMapsBusy(Shown))
        view->ButtonEnabled = false;
    return view;
}

bool AnyMapsBusy(std::span<const TSessionDevice> Shown) {
    // Dev is tested before it is read, so entries without a device count as idle, and an empty
    // list gives false.
    return std::any_of(Shown.begin(), Shown.end(), [](const TSessionDevice& Device) {
        return Device.Dev && IsBusy(utMaps, Device.Dev->UpdProgress[utMaps].State);
    });
}

bool WhatsNewShown(const TPeltoInfo& Dev) {
    return Dev.Update[utVersion] != nullptr;
}

std::string TimeLeftText(double TimeLeft) {
    // TimeLeft is in days, and part minutes are dropped: 0.01 is 14.4 minutes and reads "14 min
    // left", while anything under one minute becomes 0 and reads "Almost done".
    double minutes = std::trunc(TimeLeft * 24 * 60);
    // A figure from a worker: one that is no number shows nothing to count.
    if (std::isnan(minutes))
        minutes = 0;
    // Converting a double outside the range of int is undefined, so the limits come before the
    // cast; they also catch infinity. NaN would pass through clamp, which is why it is replaced
    // first.
    minutes = std::clamp(minutes, static_cast<double>(std::numeric_limits<int>::min()),
                         static_cast<double>(std::numeric_limits<int>::max()));
    if (minutes == 0)
        return "Almost done";
    return Format("%d min left", static_cast<int>(minutes));
}

long KilobytesPerSecond(double TransferRate) {
    const double kb = TransferRate / 1024;
    // Infinity ends here as 0 too, not at the upper limit below.
    if (!std::isfinite(kb) || kb < 0)
        return 0;
    // The largest long may round up when made a double and then no longer fit; half of it leaves
    // room for that.
    constexpr long most = std::numeric_limits<long>::max() / 2;
    if (kb > static_cast<double>(most))
        return most;
    // nearbyint follows the rounding mode, which is to nearest, ties to even, by default.
    const int saved = std::fegetround();
    // The mode is set for this one call and put back, as other code on the thread shares it. Ties
    // go to even: 2560 bytes are 2.5 and give 2, 3584 are 3.5 and give 4.
    std::fesetround(FE_TONEAREST);
    const auto rounded = static_cast<long>(std::nearbyint(kb));
    std::fesetround(saved);
    return rounded;
}

} // namespace pelto::presenter
