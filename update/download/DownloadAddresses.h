#pragma once

#include "foundation/PeltoTypes.h"

#include <string>

namespace pelto {

// Addresses on the configured servers (GetServerConfig) with the fixed paths. A file name
// or version from a server is one escaped path segment; an unsafe one gives an empty address.

std::string GetVersionListUrl();       // web server, /current_versions.tmpl
std::string GetAirspaceCatalogueUrl(); // cache server, /airspace/airspaces.txt
std::string GetFlarmPageUrl();         // FlarmNet server, /files/lxfile.php

std::string GetAirspaceUrl(const std::string& Name);  // cache server, /airspace/<Name>
std::string GetFlarmFileUrl(const std::string& Name); // FlarmNet server, /files/<Name>
std::string GetMapUrl(const std::string& Name);       // second download server, /cit/Pelto6/<Name>

// The installer UpdatePelto.exe of a device kind on the download server; empty for otUnknown.
std::string GetUpdaterUrl(TPeltoType Kind);

} // namespace pelto
