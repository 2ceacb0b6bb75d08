/*
 * Manages the cache folders that hold the files an update replaced, together with the record that
 * describes them. A set is gathered beside the kept one, WriteKeptSet adds its record, and
 * CommitKeptSet then renames the whole folder into place. FindKeptSet reads the record back for a
 * front end.
 */
#include "update/history/KeptSet.h"

#include "foundation/AppFolder.h"
#include "foundation/SmallFile.h"
#include "foundation/Utf8Path.h"
#include "foundation/platform/DurableFile.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileSystem.h"
#include "update/history/DeviceKey.h"

#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pelto {
namespace {

constexpr size_t SetFileMax = 1 << 20;

std::string SetFile(const std::string& Folder) {
    return Folder + "/set.txt";
}

bool FolderThere(const std::string& Folder) {
    std::error_code error;
    return fs::is_directory(PathFromUtf8(Folder), error);
}

} // namespace

std::string KeptSetFolder(const std::string& Key, TUpdateType Kind) {
    return GetCacheFolder() + "/Kept/" + Key + "/" + UpdateTypeLogName(Kind);
}

std::string GatheringFolder(const std::string& Key, TUpdateType Kind) {
    // A sibling of the kept folder, <kind>.new beside <kind>, so a commit is a rename within one
    // parent folder and copies no content.
    return KeptSetFolder(Key, Kind) + ".new";
}

std::optional<TUpdateRecord> ReadKeptSet(const std::string& Folder) {
    std::string text;
    if (ReadSmallFile(SetFile(Folder), SetFileMax, text) != sfRead)
        return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    size_t next = 0;
    return ReadRecord(lines, next);
}

bool WriteKeptSet(const std::string& Folder, const TUpdateRecord& Record) {
    const std::string text = RecordText(Record);
    const std::string temporary = SetFile(Folder) + ".new";
    platform::TFile file;
    if (!file.Open(temporary, platform::TFileAccess::Truncate))
        return false;
    // Synced before the rename, so that set.txt does not take its name ahead of its content. After
    // a short write the temporary file is removed and an earlier set.txt stays as it was.
    const bool written = file.Write(text.data(), text.size()) == text.size() && file.Sync();
    file.Close();
    if (!written || !platform::ReplaceFileDurably(temporary, SetFile(Folder))) {
        platform::RemoveFile(temporary);
        return false;
    }
    return true;
}

void RemoveKeptFolder(const std::string& Folder) {
    std::error_code error;
    fs::remove_all(PathFromUtf8(Folder), error);
}

bool CommitKeptSet(const std::string& Key, TUpdateType Kind, std::string& Reason) {
    const std::string kept = KeptSetFolder(Key, Kind);
    const std::string gathered = GatheringFolder(Key, Kind);
    const std::string older = kept + ".old";
    // A leftover here would block the first rename below, since a folder cannot be renamed onto
    // one that is not empty.
    RemoveKeptFolder(older);
    // The set before stays whole until the new one has taken its name.
    if (FolderThere(kept) && !platform::RenameFile(kept, older)) {
        Reason = "the set kept before cannot be moved aside";
        return false;
    }
    // A missing gathered folder is no error: the set before is already moved aside and is removed
    // below, which leaves nothing kept.
    if (FolderThere(gathered) && !platform::RenameFile(gathered, kept)) {
        Reason = "the new set cannot take the place of the one before";
        (void)platform::RenameFile(older, kept);
        return false;
    }
    RemoveKeptFolder(older);
    return true;
}

std::optional<TKeptSetInfo> FindKeptSet(const std::string& Place, TUpdateType Kind) {
    if (!IsKeptKind(Kind))
        return std::nullopt;
    // Only the record is read here; the copies are compared with their digests in RestoreKeptSet,
    // before anything is written.
    const std::optional<TUpdateRecord> record =
        ReadKeptSet(KeptSetFolder(DeviceKeyOf(Place), Kind));
    if (!record)
        return std::nullopt;
    return TKeptSetInfo{record->Time, record->Restore, record->Replaced.size()};
}

} // namespace pelto
