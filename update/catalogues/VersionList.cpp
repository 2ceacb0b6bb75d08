#include "update/catalogues/VersionList.h"

#include "update/catalogues/CatalogueFetch.h"
#include "update/download/DownloadAddresses.h"

#include <sstream>

namespace pelto {

bool GetLatestVersions(TPeltoVersions& Versions, std::string& AppVersion) {
    Versions.fill(0);
    AppVersion.clear();
    std::string body;
    if (!FetchCatalogue(GetVersionListUrl(), body, caTextFile))
        return false;
    std::istringstream stream(body);
    try {
        Versions[otRegular] = GetTemplateNumber(stream, "current_version_pelto");
        Versions[otPara3] = GetTemplateNumber(stream, "current_version_pelto3");
        Versions[otIGC] = GetTemplateNumber(stream, "current_version_peltoigc");
        AppVersion = GetTemplateValue(stream, "current_version_peltotray");
    } catch (const EConvertError&) {
        return false;
    }
    return true;
}

} // namespace pelto
