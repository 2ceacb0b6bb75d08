#include "update/catalogues/AirspaceCatalogue.h"

#include "update/catalogues/CatalogueFetch.h"
#include "update/download/DownloadAddresses.h"

namespace pelto {

std::vector<std::string> GetLatestAirspaces() {
    std::string body;
    if (!FetchCatalogue(GetAirspaceCatalogueUrl(), body, caTextFile))
        return {};
    return AirspaceListFromText(body);
}

} // namespace pelto
