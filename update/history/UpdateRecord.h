#pragma once

#include "foundation/PeltoTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelto {

// A file an update replaced or installed. Path is device-relative (DeviceNames.h), as the
// device names it: never a local path by itself.
struct TRecordedFile {
    std::string Path;
    int64_t Size = 0;
    std::string Sha256;
    // Replaced files only: the name of its copy in the kept set's folder.
    std::string Stored;
};

// One update of one device, or a restore, as the history keeps it.
struct TUpdateRecord {
    std::string Time; // UTC, 2027-01-03T12:00:00Z
    TUpdateType Kind = utVersion;
    bool Restore = false;
    std::vector<TRecordedFile> Replaced;
    std::vector<TRecordedFile> Installed;
    // "ok", or "failed: " and the reason.
    std::string Outcome;
    // "yes", "no: " and why, or empty when there was nothing to keep.
    std::string Kept;
};

// Now as the records write it.
std::string RecordTimeNow();

// The kinds whose content is kept, and their words in the files ("version", "airspace",
// "flarm", "maps").
bool IsKeptKind(TUpdateType Kind);
std::optional<TUpdateType> KeptKindOfWord(const std::string& Word);

// The record's lines, ending with "end"; ReadRecord takes them back from Lines at Next,
// leaving Next after the record: nullopt (Next at the end) when what is there is no record.
std::string RecordText(const TUpdateRecord& Record);
std::optional<TUpdateRecord> ReadRecord(const std::vector<std::string>& Lines, size_t& Next);

// A value as one field of a line: control characters, tabs and '%' written as %XX.
std::string FieldText(const std::string& Value);
std::string FieldValue(const std::string& Text);

} // namespace pelto
