#pragma once

#include <string>
#include <vector>

namespace pelto::rapiemu {

// Where a device path leads in the folder that plays \ResidentFlash\.
struct TDeviceLocation {
    bool Valid = false;      // a well-formed path below \ or \ResidentFlash\ of this device
    bool DeviceRoot = false; // "\" itself: a folder that always exists and holds nothing else
    std::string Local;       // the local path (existing entries in their own letter case)
};

// Maps a device path (UTF-8, backslashes). Names are matched without regard to case, as on
// the device; ".", ".." and characters a device name cannot hold make the path invalid, so
// that nothing outside Root can be reached.
TDeviceLocation MapDevicePath(const std::string& Root, const std::string& DevicePath);

// Splits "<folder>\<mask>" at its last backslash.
bool SplitMask(const std::string& DevicePath, std::string& Folder, std::string& Mask);

// Whether Name matches a Windows mask ('*', '?', "*.*" for everything), ignoring case.
bool MatchesMask(const std::string& Name, const std::string& Mask);

struct TFolderEntry {
    std::string Name;
    bool Directory = false;
    uint64_t Size = 0;
};

// The entries of a local folder, sorted by name; false when it is not a folder.
bool ListFolder(const std::string& Local, std::vector<TFolderEntry>& Entries);

} // namespace pelto::rapiemu
