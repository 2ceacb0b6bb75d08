/*
 * Builds the tray's tooltip, menu and balloon texts from translated sentence patterns, with both
 * balloons going through one helper that pairs the translated text with an untranslated log line.
 */
#include "app/presenter/TrayTexts.h"

#include "foundation/TrFormat.h"
#include "foundation/Translate.h"
#include "update/engine/UpdateSession.h"

#include <vector>

namespace pelto::presenter {
namespace {

// Subject goes into the log line as it is, so callers pass a device name or a plain literal, not a
// translated text.
TBalloon UpdatesBalloon(std::string Text, const std::string& Subject) {
    return {Tr("Updates for Pelto available"), std::move(Text),
            "Balloon: Updates for Pelto available: " + Subject};
}

// "Click here to update items: version, airspace and maps". Whole sentences, so that
// each language can order its words.
std::string UpdatesMessage(const std::vector<std::string>& Names) {
    std::string list;
    // Testing for the first name before the last keeps a single name free of "and". Three names
    // grow as "version", "version, airspace", "version, airspace and maps".
    for (size_t i = 0; i < Names.size(); ++i) {
        if (i == 0)
            list = Names[i];
        else if (i + 1 == Names.size())
            list = TrFormat("%s and %s", list, Names[i]);
        else
            list = TrFormat("%s, %s", list, Names[i]);
    }
    return TrFormat("Click here to update items: %s", list);
}

} // namespace

std::string TrayHint(std::span<const TSessionDevice> Shown) {
    std::string names;
    // Entries with a null Dev are skipped; if no name is left, the hint says none is connected.
    for (const TSessionDevice& device : Shown)
        if (device.Dev)
            names += (names.empty() ? "" : ", ") + device.Dev->GetName();
    return names.empty() ? Tr("No Pelto connected") : TrFormat("Pelto connected: %s", names);
}

std::string TrayOpenText() {
    return TrFormat("Open %s", Tr("Pelto Updater"));
}

std::string TrayExitText() {
    return TrFormat("Exit %s", Tr("Pelto Updater"));
}

std::optional<TBalloon> DeviceUpdatesBalloon(const TPeltoInfo& Dev) {
    std::vector<std::string> names;
    for (TUpdateType type : {utVersion, utAirspace, utMaps})
        if (Dev.Update[type])
            names.push_back(GetUpdateTypeName(type));
    // Returning here keeps UpdatesMessage from announcing an empty list.
    if (names.empty())
        return std::nullopt;
    return UpdatesBalloon(UpdatesMessage(names), Dev.GetName());
}

TBalloon AppUpdateBalloon(const std::string& Version) {
    // Version reaches only the log line; the balloon's text shows no number.
    return UpdatesBalloon(TrFormat("New %s available", Tr("Pelto Updater")),
                          "Pelto Updater " + Version);
}

} // namespace pelto::presenter
