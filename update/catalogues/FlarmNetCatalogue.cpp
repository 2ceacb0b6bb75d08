#include "update/catalogues/FlarmNetCatalogue.h"

#include "update/catalogues/CatalogueFetch.h"
#include "update/download/DownloadAddresses.h"

namespace pelto {

std::string GetLatestFlarmFile() {
    std::string page;
    if (!FetchCatalogue(GetFlarmPageUrl(), page))
        return {};
    return FlarmFileFromPage(page);
}

} // namespace pelto
