/*
 * Downloads the airspace catalogue in one blocking request and passes its text through
 * AirspaceListFromText for filtering.
 */
#include "update/AirspaceCatalogue.h"

#include "update/CatalogueFetch.h"
#include "update/DownloadAddresses.h"

namespace pelto {

std::vector<std::string> GetLatestAirspaces() {
    std::string body;
    if (!FetchCatalogue(GetAirspaceCatalogueUrl(), body))
        return {};
    return AirspaceListFromText(body);
}

} // namespace pelto
