#pragma once

#include "update/history/UpdateRecord.h"

#include <optional>
#include <string>

namespace pelto {

// The maps of one update are kept up to this many bytes in all.
inline constexpr int64_t MapsKeptLimit = int64_t{2} << 30;

// The folder of the kept set of Kind for the device Key: Kept/<Key>/<kind> in the cache
// folder, and the one a set is gathered in until its update ends.
std::string KeptSetFolder(const std::string& Key, TUpdateType Kind);
std::string GatheringFolder(const std::string& Key, TUpdateType Kind);

// The record of the update whose replaced files the folder holds (its set.txt); nullopt
// when there is none or it cannot be read.
std::optional<TUpdateRecord> ReadKeptSet(const std::string& Folder);
// Writes the record as the folder's set.txt; false when it cannot.
[[nodiscard]] bool WriteKeptSet(const std::string& Folder, const TUpdateRecord& Record);

// Makes the gathered set the kept one, in place of the one before; false with the reason
// when it cannot. Drops the kept set when Gathered is empty.
[[nodiscard]] bool CommitKeptSet(const std::string& Key, TUpdateType Kind, std::string& Reason);
// Removes a folder and what it holds, quietly.
void RemoveKeptFolder(const std::string& Folder);

// What a front end shows of a kept set: the time of the update that replaced its files
// (UTC, as the records write it) and whether that was a restore.
struct TKeptSetInfo {
    std::string Time;
    bool Restore = false;
    size_t Files = 0;
};
// Whether the device at Place has a set of Kind kept that can be put back. Any thread; no
// write, nothing on the device read but its identifier.
std::optional<TKeptSetInfo> FindKeptSet(const std::string& Place, TUpdateType Kind);

} // namespace pelto
