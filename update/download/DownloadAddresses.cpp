#include "update/download/DownloadAddresses.h"

#include "device/DeviceNames.h"
#include "net/ServerConfig.h"
#include "net/http/Url.h"
#include "update/download/ServerFileName.h"

namespace pelto {
namespace {

std::string WithSegment(const std::string& Base, const std::string& Folder,
                        const std::string& Segment, const std::string& Rest = "") {
    if (!IsSafeServerFileName(Segment))
        return {};
    return Base + Folder + EscapeUrlSegment(Segment) + Rest;
}

} // namespace

std::string GetVersionListUrl() {
    return GetServerConfig().Web + "/current_versions.tmpl";
}

std::string GetAirspaceCatalogueUrl() {
    return GetServerConfig().Cache + "/airspace/airspaces.txt";
}

std::string GetFlarmPageUrl() {
    return GetServerConfig().FlarmNet + "/files/lxfile.php";
}

std::string GetAirspaceUrl(const std::string& Name) {
    return WithSegment(GetServerConfig().Cache, "/airspace/", Name);
}

std::string GetFlarmFileUrl(const std::string& Name) {
    return WithSegment(GetServerConfig().FlarmNet, "/files/", Name);
}

std::string GetMapUrl(const std::string& Name) {
    return WithSegment(GetServerConfig().Download2, "/cit/Pelto6/", Name);
}

std::string GetUpdaterUrl(TPeltoType Kind) {
    const char* folder = nullptr;
    switch (Kind) {
    case otRegular:
        folder = "/pelto";
        break;
    case otPara3:
        folder = "/pelto3";
        break;
    case otIGC:
        folder = "/peltoigc";
        break;
    default:
        return {};
    }
    return GetServerConfig().Download + folder + "/" + std::string(InstallerName);
}

} // namespace pelto
