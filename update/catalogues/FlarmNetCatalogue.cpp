#include "update/catalogues/FlarmNetCatalogue.h"

#include "update/catalogues/CatalogueFetch.h"
#include "update/download/DownloadAddresses.h"

namespace pelto {

std::string GetLatestFlarmFile(const TCatalogueFetch& Fetch) {
    const TResult<std::string> page = FetchCatalogue(Fetch, GetFlarmPageUrl(Fetch.Servers));
    if (!page)
        return {};
    return FlarmFileFromPage(page.Value());
}

} // namespace pelto
