#pragma once

#include "update/catalogues/FlarmNetPage.h"

#include <string>

namespace pelto {

// The latest FlarmNet file name from the FlarmNet download page (see FlarmFileFromPage).
// Empty when the page cannot be fetched. Blocks the calling thread.
std::string GetLatestFlarmFile();

} // namespace pelto
