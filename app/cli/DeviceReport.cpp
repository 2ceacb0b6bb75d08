#include "app/cli/DeviceReport.h"

#include "foundation/Format.h"
#include "foundation/VersionText.h"
#include "update/engine/UpdateRules.h"

#include <cmath>

namespace pelto::cli {

std::string StateText(TUpdateState State) {
    switch (State) {
    case usNone:
        return "unknown";
    case usUpToDate:
        return "up to date";
    case usUpdating:
        return "copying to the device";
    case usReady:
        return "ready to install";
    case usDownloading:
        return "downloading";
    case usAvailable:
        return "available";
    case usRebootNeeded:
        return "installed, restart the device";
    }
    // Reached by a value outside the listed states, since the switch has no default.
    return "unknown";
}

std::string RowText(const TPeltoInfo& Dev, TUpdateType UpdateType) {
    return RowUnchecked(Dev, UpdateType) ? "could not check"
                                         : StateText(Dev.UpdProgress[UpdateType].State);
}

std::string KindWord(TUpdateType UpdateType) {
    switch (UpdateType) {
    case utVersion:
        return "software";
    case utAirspace:
        return "airspace";
    case utFlarm:
        return "flarm";
    case utMaps:
        return "maps";
    case utRepair:
        return "repair";
    case utAppVersion:
        return "program";
    }
    return "unknown";
}

bool KindFromWord(const std::string& Word, TUpdateType& UpdateType) {
    // UpdateType is written on a match alone; on false the caller's variable keeps what it had,
    // possibly uninitialised.
    for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
        if (KindWord(static_cast<TUpdateType>(kind)) == Word) {
            UpdateType = static_cast<TUpdateType>(kind);
            return true;
        }
    }
    return false;
}

std::string DeviceLine(const TPeltoInfo& Dev) {
    const std::string place = Dev.ConType() == ctAS ? std::string("ActiveSync") : Dev.DriveLetter;
    return Format("%s at %s, version %s", GetPeltoTypeCaption(Dev.SoftwareType), place,
                  FormatVersion(Dev.SoftwareVersion));
}

std::string StatesLine(const TPeltoInfo& Dev) {
    std::string line;
    for (int kind = 0; kind < DeviceUpdateCount; ++kind) {
        const auto type = static_cast<TUpdateType>(kind);
        if (!HasUpdate(Dev.SoftwareType, type))
            continue;
        // The separator depends on the text so far, not on the index, because the first kinds may
        // have been skipped.
        if (!line.empty())
            line += ", ";
        const TUpdateState state = Dev.UpdProgress[kind].State;
        line += KindWord(type) + ": " + RowText(Dev, type);
        const TPeltoUpdateInfo* record = Dev.Update[kind].get();
        // The version is added for software alone, and needs a record with a version above zero
        // and a pending state.
        if (type == utVersion && record && record->UpdateVersion > 0 && IsPending(state))
            line += " (" + FormatVersion(record->UpdateVersion) + ")";
    }
    return line;
}

std::string RateText(double BytesPerSecond) {
    // Written as a negation so that NaN is refused together with zero and negative rates.
    if (!(BytesPerSecond > 0))
        return {};
    if (BytesPerSecond >= 1024.0 * 1024.0)
        return Format("%.1f MB/s", BytesPerSecond / (1024.0 * 1024.0));
    if (BytesPerSecond >= 1024.0)
        return Format("%.1f kB/s", BytesPerSecond / 1024.0);
    return Format("%.0f B/s", BytesPerSecond);
}

std::string TimeLeftText(double TimeLeft) {
    // Beyond a year the estimate means nothing; NaN and infinity are refused with it.
    if (!(TimeLeft > 0) || !(TimeLeft < 366))
        return {};
    // TimeLeft is in days: 0.0431 days is 3723.84 seconds, rounded to 3724, which gives 1 hour, 2
    // minutes, 4 seconds and prints as "1:02:04".
    const auto total = static_cast<long long>(std::llround(TimeLeft * 86400.0));
    const long long hours = total / 3600;
    const long long minutes = (total / 60) % 60;
    const long long seconds = total % 60;
    if (hours > 0)
        return Format("%lld:%02lld:%02lld", hours, minutes, seconds);
    return Format("%lld:%02lld", minutes, seconds);
}

std::string ProgressBar(const TUpdProgress& Progress, int Width) {
    const int percent = Progress.PercentDone > 100 ? 100 : Progress.PercentDone;
    // Integer division rounds down: at width 20, 99 percent gives 1980 / 100 = 19 marks, so the
    // bar is full at 100 percent and not before.
    const int filled = Width * percent / 100;
    std::string bar = "[" + std::string(filled, '#') + std::string(Width - filled, '-') + "]";
    bar += Format(" %3d%%", percent);
    const std::string rate = RateText(Progress.TransferRate);
    if (!rate.empty())
        bar += "  " + rate;
    const std::string left = TimeLeftText(Progress.TimeLeft);
    if (!left.empty())
        bar += "  " + left + " left";
    return bar;
}

} // namespace pelto::cli
