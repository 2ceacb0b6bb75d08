#pragma once

#include "net/ConnectionSettings.h"
#include "net/ServerConfig.h"

namespace pelto {

// The servers and how to reach them, read once by whoever starts a piece of work (a pass of
// the connection thread, an update thread) and handed to its addresses and requests, so that
// one piece of work never mixes two editions of the configuration.
struct TServerAccess {
    TServerConfig Servers;
    TConnectionSettings Connection;
};

// The configuration as last read (GetServerConfig), with the system's proxy as it is now.
TServerAccess CurrentServerAccess();

} // namespace pelto
