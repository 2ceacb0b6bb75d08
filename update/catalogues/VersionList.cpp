#include "update/catalogues/VersionList.h"

#include "update/catalogues/CatalogueFetch.h"
#include "update/download/DownloadAddresses.h"

#include <sstream>

namespace pelto {

bool GetLatestVersions(const TCatalogueFetch& Fetch, TPeltoVersions& Versions,
                       std::string& AppVersion) {
    Versions.fill(0);
    AppVersion.clear();
    const TResult<std::string> body =
        FetchCatalogue(Fetch, GetVersionListUrl(Fetch.Servers), caTextFile);
    if (!body)
        return false;
    std::istringstream stream(body.Value());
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
