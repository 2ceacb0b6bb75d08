/*
 * Downloads the airspace catalogue as one text body and has AirspaceListFromText turn it into the
 * list.
 */
#include "update/AirspaceCatalogue.h"

#include "update/CatalogueFetch.h"
#include "update/DownloadAddresses.h"

namespace pelto {

std::vector<std::string> GetLatestAirspaces() {
    std::string body;
    if (!FetchCatalogue(GetAirspaceCatalogueUrl(), body, caTextFile))
        return {};
    return AirspaceListFromText(body);
}

} // namespace pelto
