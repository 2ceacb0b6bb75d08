#pragma once

namespace pelto::platform {

// The vendor's download server as built in; the build may name another one.
#ifndef PELTO_DOWNLOAD_SERVER
#define PELTO_DOWNLOAD_SERVER "https://download.halvane.com"
#endif
inline constexpr char DownloadServer[] = PELTO_DOWNLOAD_SERVER;

inline constexpr char PackageName[] = "pelto-updater";
#ifdef _WIN32
// The Windows program does not install its own updates yet: it reports them. No package
// repository is configured there.
inline constexpr char RepositorySourcesFile[] = "";
// How a user gets the newer version by hand.
inline constexpr char InstallCommand[] = "run its setup from the vendor's download server";
#else
// On Linux the program updates itself through the system's package manager from the
// vendor's signed repository on the download server, which its package configures.
inline constexpr char RepositoryPath[] = "/apt/";
inline constexpr char RepositorySourcesFile[] = "/etc/apt/sources.list.d/pelto-updater.sources";
// How a user gets the newer package by hand.
inline constexpr char InstallCommand[] = "sudo apt update && sudo apt install pelto-updater";
#endif

} // namespace pelto::platform
