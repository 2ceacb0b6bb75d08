#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pelto {

enum TPeltoType : uint8_t { otUnknown = 0, otRegular = 1, otPara3 = 2, otIGC = 3 };
enum TConnectionType : uint8_t { ctUnknown = 0, ctUSB = 1, ctAS = 2 };

enum TUpdateType : uint8_t {
    utVersion = 0,
    utAirspace = 1,
    utFlarm = 2,
    utMaps = 3,
    utRepair = 4,
    utAppVersion = 5
};
constexpr int UpdateTypeCount = 6;
// The four updates that are checked for every device: utVersion .. utMaps.
constexpr int DeviceUpdateCount = 4;

enum TUpdateState : uint8_t {
    usNone = 0,
    usUpToDate = 1,
    usUpdating = 2,
    usReady = 3,
    usDownloading = 4,
    usAvailable = 5,
    usRebootNeeded = 6
};

// One version number per device kind; the otUnknown entry is always 0.
using TPeltoVersions = std::array<double, 4>;

struct TUpdProgress {
    TUpdateState State = usNone;
    uint8_t PercentDone = 0;
    int32_t FileIndex = 0;
    double TimeLeft = 0;     // days
    double TransferRate = 0; // bytes per second
};

// "Pelto", "Pelto 3", "Pelto IGC"; empty for any other value. Never translated.
std::string GetPeltoTypeName(TPeltoType Kind);
// As GetPeltoTypeName, but the translated "Unknown" for any other value.
std::string GetPeltoTypeCaption(TPeltoType Kind);
// Translated "version", "airspace", "flarm", "maps", "app update"; "Unknown" otherwise.
std::string GetUpdateTypeName(TUpdateType UpdateType);

// The same names untranslated, for the log, which is in English whatever the user chose.
std::string PeltoTypeLogName(TPeltoType Kind);
std::string UpdateTypeLogName(TUpdateType UpdateType);

} // namespace pelto
