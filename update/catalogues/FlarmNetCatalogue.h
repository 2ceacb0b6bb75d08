#pragma once

#include "update/catalogues/CatalogueFetch.h"
#include "update/catalogues/FlarmNetPage.h"

#include <string>

namespace pelto {

// The latest FlarmNet file name from the FlarmNet download page (see FlarmFileFromPage),
// fetched within the refresh Fetch. Empty when the page cannot be fetched. Blocks the
// calling thread.
std::string GetLatestFlarmFile(const TCatalogueFetch& Fetch);

} // namespace pelto
