#include "update/history/UpdateKeeper.h"

#include "device/DeviceNames.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Sha256.h"
#include "update/history/DeviceHistory.h"
#include "update/history/DeviceKey.h"
#include "update/history/KeptSet.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace pelto {
namespace {

bool SamePath(const TRecordedFile& File, const std::string& Path) {
    return File.Path == Path;
}

// What a record holds in place of a digest still being taken: no digest looks like it.
constexpr char PendingMark = '*';

} // namespace

TUpdateKeeper::TUpdateKeeper(std::string Place, std::string Key, TUpdateType Kind, bool Restore)
    : FPlace(std::move(Place)), FKey(std::move(Key)), FGathering(GatheringFolder(FKey, Kind)) {
    FRecord.Kind = Kind;
    FRecord.Restore = Restore;
    FRecord.Time = RecordTimeNow();
    // What an update cut short (a crash) gathered is not this update's set.
    RemoveKeptFolder(FGathering);
}

TUpdateKeeper::~TUpdateKeeper() {
    // A digest still being read must end before its file goes.
    FDigests.clear();
    if (!FFinished)
        RemoveKeptFolder(FGathering);
}

TRecordedFile TUpdateKeeper::Digesting(const std::string& Relative, const std::string& File) {
    // Digests of large files took an update a quarter longer when taken in turn with the
    // copies; beside the write to the device they cost it next to nothing. The kept copy
    // stays as it is until the update ends; a file being installed is waited for.
    std::string mark = Format("%c%d", PendingMark, FDigests.size());
    FDigests.emplace_back(mark, std::async(std::launch::async, HashFileSHA256, File));
    return TRecordedFile{Relative, FileSizeOf(File), std::move(mark), {}};
}

bool TUpdateKeeper::CollectDigests() {
    std::vector<std::string> digests;
    for (auto& pending : FDigests)
        digests.push_back(pending.second.get());
    FDigests.clear();
    const auto fill = [&](TRecordedFile& File) {
        if (File.Sha256.empty() || File.Sha256[0] != PendingMark)
            return true;
        File.Sha256 = digests.at(std::stoul(File.Sha256.substr(1)));
        return !File.Sha256.empty();
    };
    for (TRecordedFile& file : FRecord.Installed)
        (void)fill(file);
    bool whole = true;
    for (TRecordedFile& file : FRecord.Replaced)
        if (!fill(file)) {
            NotKept(Format("the copy of %s could not be read back", file.Path));
            whole = false;
        }
    return whole;
}

std::string TUpdateKeeper::RelativeOf(const std::string& Entry) const {
    if (Entry.size() <= FPlace.size() + 1 || !Entry.starts_with(FPlace) ||
        Entry[FPlace.size()] != '/')
        return {};
    std::string relative = Entry.substr(FPlace.size() + 1);
    std::replace(relative.begin(), relative.end(), '/', DeviceSeparator);
    return relative;
}

void TUpdateKeeper::NotKept(const std::string& Reason) {
    if (FNotKept.empty())
        FNotKept = Reason;
}

bool TUpdateKeeper::BeforeChange(const std::string& Entry) {
    const std::string relative = RelativeOf(Entry);
    if (relative.empty() || !IsPlainFile(Entry))
        return false;
    const auto known = [&](const std::vector<TRecordedFile>& Files) {
        return std::any_of(Files.begin(), Files.end(),
                           [&](const TRecordedFile& File) { return SamePath(File, relative); });
    };
    if (!FNotKept.empty() || known(FRecord.Replaced) || known(FRecord.Installed))
        return false;
    const int64_t size = FileSizeOf(Entry);
    if (FRecord.Kind == utMaps && FKeptBytes + size > MapsKeptLimit) {
        NotKept(Format("the maps it replaced pass the %d bytes kept of one update", MapsKeptLimit));
        return false;
    }
    const std::string stored = Format("f%d", FStored++);
    const std::string copy = FGathering + "/" + stored;
    if (!ForceDirectories(FGathering) || !CopyFilePlain(Entry, copy)) {
        NotKept(Format("%s could not be copied into %s", Entry, FGathering));
        return false;
    }
    TRecordedFile file = Digesting(relative, copy);
    file.Stored = stored;
    FKeptBytes += file.Size;
    FRecord.Replaced.push_back(std::move(file));
    return true;
}

void TUpdateKeeper::Deleted(const std::string& Entry) {
    const std::string relative = RelativeOf(Entry);
    std::erase_if(FRecord.Installed,
                  [&](const TRecordedFile& File) { return SamePath(File, relative); });
}

void TUpdateKeeper::Unchanged(const std::string& Entry) {
    const std::string relative = RelativeOf(Entry);
    std::erase_if(FRecord.Replaced, [&](const TRecordedFile& File) {
        if (!SamePath(File, relative))
            return false;
        // Windows removes no file that is open, and its digest may be reading it.
        if (!File.Sha256.empty() && File.Sha256[0] == PendingMark)
            FDigests.at(std::stoul(File.Sha256.substr(1))).second.wait();
        RemoveKeptFolder(FGathering + "/" + File.Stored);
        FKeptBytes -= File.Size;
        return true;
    });
}

void TUpdateKeeper::Installing(const std::string& Source) {
    if (FFinished)
        return;
    FInstalling.emplace_back(Source, Digesting({}, Source).Sha256);
}

void TUpdateKeeper::Installed(const std::string& Entry, const std::string& Source) {
    const std::string relative = RelativeOf(Entry);
    if (relative.empty())
        return;
    Deleted(Entry);
    const auto started = std::find_if(FInstalling.begin(), FInstalling.end(),
                                      [&](const auto& Started) { return Started.first == Source; });
    if (started == FInstalling.end()) {
        FRecord.Installed.push_back(
            TRecordedFile{relative, FileSizeOf(Source), HashFileSHA256(Source), {}});
        return;
    }
    // The caller may remove Source (a file it wrote for the copy) once this returns; its
    // digest, taken during the copy, is done or nearly so.
    FDigests.at(std::stoul(started->second.substr(1))).second.wait();
    FRecord.Installed.push_back(TRecordedFile{relative, FileSizeOf(Source), started->second, {}});
    FInstalling.erase(started);
}

void TUpdateKeeper::Finish(const TStatus& Outcome) {
    if (FFinished)
        return;
    FFinished = true;
    const char* const what = FRecord.Restore ? "restore" : "update";
    FRecord.Outcome = Outcome ? std::string("ok") : "failed: " + Outcome.Reason();
    (void)CollectDigests();
    const bool changed = !FRecord.Replaced.empty() || !FRecord.Installed.empty();
    if (changed && FNotKept.empty() &&
        !(ForceDirectories(FGathering) && WriteKeptSet(FGathering, FRecord)))
        NotKept("its list of files could not be written in " + FGathering);
    if (changed && FNotKept.empty()) {
        std::string reason;
        if (CommitKeptSet(FKey, FRecord.Kind, reason))
            FRecord.Kept = "yes";
        else
            NotKept(reason);
    }
    if (changed && !FNotKept.empty()) {
        // A set from before this update would no longer give back what the device had.
        RemoveKeptFolder(FGathering);
        RemoveKeptFolder(KeptSetFolder(FKey, FRecord.Kind));
        FRecord.Kept = "no: " + FNotKept;
        WriteLog(Format("Nothing kept of the %s %s of %s: %s", UpdateTypeLogName(FRecord.Kind),
                        what, FPlace, FNotKept));
    }
    (void)AppendToHistory(FKey, FPlace, FRecord);
}

std::unique_ptr<TUpdateKeeper> KeeperForUpdate(const std::string& Place, bool OnDrive,
                                               TUpdateType Kind, bool Restore) {
    if (!IsKeptKind(Kind))
        return nullptr;
    // Off only on request, for measuring what keeping costs an update.
    if (const char* keep = std::getenv("PELTO_KEEP"); keep && std::string_view(keep) == "0") {
        WriteLog(Format("Nothing kept of the %s %s of %s: keeping is off (PELTO_KEEP=0)",
                        UpdateTypeLogName(Kind), Restore ? "restore" : "update", Place));
        return nullptr;
    }
    if (!OnDrive) {
        WriteLog(Format("Nothing kept of the %s update of %s: a device on ActiveSync is not "
                        "read back",
                        UpdateTypeLogName(Kind), Place));
        return nullptr;
    }
    return std::make_unique<TUpdateKeeper>(Place, DeviceKeyOf(Place), Kind, Restore);
}

} // namespace pelto
