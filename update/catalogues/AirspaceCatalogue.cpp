/*
 * Fetches the airspace catalogue, refusing a web page as the answer, and has its text turned into
 * the filtered list.
 */
#include "update/catalogues/AirspaceCatalogue.h"

#include "update/catalogues/CatalogueFetch.h"
#include "update/download/DownloadAddresses.h"

namespace pelto {

std::vector<std::string> GetLatestAirspaces(const TCatalogueFetch& Fetch) {
    const TResult<std::string> body =
        FetchCatalogue(Fetch, GetAirspaceCatalogueUrl(Fetch.Servers), caTextFile);
    // FetchCatalogue has already logged the reason.
    if (!body)
        return {};
    return AirspaceListFromText(body.Value());
}

} // namespace pelto
