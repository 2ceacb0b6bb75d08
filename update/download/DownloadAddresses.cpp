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

std::string GetVersionListUrl(const TServerConfig& Servers) {
    return Servers.Web + "/current_versions.tmpl";
}

std::string GetAirspaceCatalogueUrl(const TServerConfig& Servers) {
    return Servers.Cache + "/airspace/airspaces.txt";
}

std::string GetFlarmPageUrl(const TServerConfig& Servers) {
    return Servers.FlarmNet + "/files/lxfile.php";
}

std::string GetAirspaceUrl(const TServerConfig& Servers, const std::string& Name) {
    return WithSegment(Servers.Cache, "/airspace/", Name);
}

std::string GetFlarmFileUrl(const TServerConfig& Servers, const std::string& Name) {
    return WithSegment(Servers.FlarmNet, "/files/", Name);
}

std::string GetMapUrl(const TServerConfig& Servers, const std::string& Name) {
    return WithSegment(Servers.Download2, "/cit/Pelto6/", Name);
}

std::string GetUpdaterUrl(const TServerConfig& Servers, TPeltoType Kind) {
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
    return Servers.Download + folder + "/" + std::string(InstallerName);
}

} // namespace pelto
