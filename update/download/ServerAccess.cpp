/*
 * Reads the server configuration once and derives the connection settings from that copy.
 */
#include "update/download/ServerAccess.h"

namespace pelto {

TServerAccess CurrentServerAccess() {
    TServerAccess access{GetServerConfig(), {}};
    access.Connection = ConnectionSettingsFor(access.Servers);
    return access;
}

} // namespace pelto
