/*
 * Fetches the FlarmNet page and leaves the choice and check of the name to FlarmFileFromPage.
 */
#include "update/FlarmNetCatalogue.h"

#include "update/CatalogueFetch.h"
#include "update/DownloadAddresses.h"

namespace pelto {

std::string GetLatestFlarmFile() {
    std::string page;
    if (!FetchCatalogue(GetFlarmPageUrl(), page))
        return {};
    return FlarmFileFromPage(page);
}

} // namespace pelto
