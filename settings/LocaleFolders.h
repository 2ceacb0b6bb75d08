#pragma once

#include <string>
#include <vector>

namespace pelto {

// The name of the catalogue domain and file: locale/<code>/LC_MESSAGES/default.mo.
inline constexpr char CatalogueDomain[] = "default";

// The folders that hold the program's catalogues, in the order they are searched: the
// program's own "locale" folder, the ones one and two levels above it (the build tree keeps
// programs one or two levels below it), and the installed data folder, seen from bin/ and
// from the program's own folder below lib/.
std::vector<std::string> DefaultLocaleFolders();

} // namespace pelto
