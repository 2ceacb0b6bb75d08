#pragma once

#include "update/history/UpdateRecord.h"

#include <optional>
#include <string>
#include <vector>

namespace pelto {

// What the history holds of one device: the place it was last updated at (as it was
// named then, for showing) and its updates, oldest first.
struct TDeviceHistory {
    std::string Key;
    std::string Place;
    std::vector<TUpdateRecord> Records;
};

// How many updates a device's history keeps.
inline constexpr size_t HistoryLength = 100;

// The file of a device's history: History/<Key>.txt in the state folder.
std::string HistoryFilePath(const std::string& Key);

// Adds Record to the history of the device Key (last seen at Place), dropping the oldest
// beyond HistoryLength; the file is replaced whole. False, with a log line, when it cannot
// be written.
[[nodiscard]] bool AppendToHistory(const std::string& Key, const std::string& Place,
                                   const TUpdateRecord& Record);

// The history of one device; empty Records when there is none or it cannot be read (a
// file of more than 1 MiB, or not a regular file, is none).
TDeviceHistory ReadHistory(const std::string& Key);
// Every device's history, by key.
std::vector<TDeviceHistory> ReadAllHistories();

// The last update recorded of the device last updated at Place, for the station's state.
std::optional<TUpdateRecord> LastRecordAt(const std::string& Place);

} // namespace pelto
