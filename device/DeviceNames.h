#pragma once

#include <string>
#include <string_view>

namespace pelto {

// The fixed names on a Pelto, relative to the root of its storage. Device-relative paths
// are written with the device's own separator '\'; a drive path (DrivePath,
// ResolvePathNoCase) and a device path (ActiveSyncPath) both take them as they are.
inline constexpr char DeviceSeparator = '\\';

// The marker file in the root.
inline constexpr std::string_view MarkerName = "PELTO.NAV";
// The Soarix executable, whose version resource tells kind and version.
inline constexpr std::string_view ExecutablePath = "2577\\MSOARIX.EXE";
inline constexpr std::string_view SoftwareFolder =
    ExecutablePath.substr(0, ExecutablePath.find(DeviceSeparator));
inline constexpr std::string_view ExecutableName =
    ExecutablePath.substr(ExecutablePath.find(DeviceSeparator) + 1);
// The software installer, copied to the root; also its name on the download server.
inline constexpr std::string_view InstallerName = "UpdatePelto.exe";

// Content folders.
inline constexpr std::string_view SettingsFolder = "Settings";
inline constexpr std::string_view AirspaceFolder = "Airfields and Airspace\\Soarix Cloud";
inline constexpr std::string_view MapsFolder = "Maps";
inline constexpr std::string_view RadarFolder = "Radar";

// Folder and Name joined with the device's separator.
inline std::string DeviceRelativePath(std::string_view Folder, std::string_view Name) {
    std::string path(Folder);
    path += DeviceSeparator;
    path += Name;
    return path;
}

} // namespace pelto
