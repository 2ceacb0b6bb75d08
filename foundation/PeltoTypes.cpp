/*
 * Maps device and update kinds to fixed English names and derives the translated forms from them,
 * so known kinds are worded in one switch each.
 */
#include "foundation/PeltoTypes.h"

#include "foundation/Translate.h"

namespace pelto {

// TPeltoInfo::GetDownloadFolder also uses these names as folder names, so rewording one moves that
// kind's version downloads.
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

std::string PeltoTypeLogName(TPeltoType Kind) {
    std::string name = GetPeltoTypeName(Kind);
    return name.empty() ? "Unknown" : name;
}

std::string GetUpdateTypeName(TUpdateType UpdateType) {
    return Tr(UpdateTypeLogName(UpdateType));
}

std::string UpdateTypeLogName(TUpdateType UpdateType) {
    switch (UpdateType) {
    case utVersion:
        return "version";
    case utAirspace:
        return "airspace";
    case utFlarm:
        return "flarm";
    case utMaps:
        return "maps";
    case utAppVersion:
        return "app update";
    // utRepair has no case and lands here, so GetUpdateTypeName(utRepair) gives the translated
    // "Unknown".
    default:
        return "Unknown";
    }
}

} // namespace pelto
