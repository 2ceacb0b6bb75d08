/*
 * Maps device and update kinds to text, with fixed names kept apart from translated captions.
 */
#include "foundation/PeltoTypes.h"

#include "foundation/Translate.h"

namespace pelto {

// These names also form the version download folder, so changing one moves that folder.
std::string GetPeltoTypeName(TPeltoType Kind) {
    switch (Kind) {
    case otRegular:
        return "Pelto";
    case otPara3:
        return "Pelto 3";
    case otIGC:
        return "Pelto IGC";
    default:
        return {};
    }
}

std::string GetPeltoTypeCaption(TPeltoType Kind) {
    std::string name = GetPeltoTypeName(Kind);
    return name.empty() ? Tr("Unknown") : name;
}

// A repair has no name of its own here and gives the translated "Unknown".
std::string GetUpdateTypeName(TUpdateType UpdateType) {
    switch (UpdateType) {
    case utVersion:
        return Tr("version");
    case utAirspace:
        return Tr("airspace");
    case utFlarm:
        return Tr("flarm");
    case utMaps:
        return Tr("maps");
    case utAppVersion:
        return Tr("app update");
    default:
        return Tr("Unknown");
    }
}

} // namespace pelto
