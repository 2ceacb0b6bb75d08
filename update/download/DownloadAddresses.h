#pragma once

#include "foundation/PeltoTypes.h"
#include "net/ServerConfig.h"

#include <string>

namespace pelto {

// Addresses on the servers of Servers (read once by whoever starts the work) with the fixed
// paths. A file name
// or version from a server is one escaped path segment; an unsafe one gives an empty address.

std::string GetVersionListUrl(const TServerConfig& Servers); // web server, /current_versions.tmpl
std::string
GetAirspaceCatalogueUrl(const TServerConfig& Servers);     // cache server, /airspace/airspaces.txt
std::string GetFlarmPageUrl(const TServerConfig& Servers); // FlarmNet server, /files/lxfile.php

std::string GetAirspaceUrl(const TServerConfig& Servers,
                           const std::string& Name); // cache server, /airspace/<Name>
std::string GetFlarmFileUrl(const TServerConfig& Servers,
                            const std::string& Name); // FlarmNet server, /files/<Name>
std::string GetMapUrl(const TServerConfig& Servers,
                      const std::string& Name); // second download server, /cit/Pelto6/<Name>

// The installer UpdatePelto.exe of a device kind on the download server; empty for otUnknown.
std::string GetUpdaterUrl(const TServerConfig& Servers, TPeltoType Kind);

} // namespace pelto
