#pragma once

namespace pelto::platform {

// The program's own setup for a new version: its file name in the version's folder on the
// download server and in the local download folder. On Linux it is the vendor's Debian
// package, which the desktop's package handler installs.
inline constexpr char AppSetupFileName[] = "pelto-updater.deb";

} // namespace pelto::platform
