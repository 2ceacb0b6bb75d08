/*
 * Puts the files that an earlier update replaced back on a drive, working from the kept set in the
 * cache folder. The set is first checked as a whole: where its paths lead, and whether each copy
 * still has its recorded size and digest. TRestore then removes what that update installed and
 * writes the copies back through a KeepingStorage, so a TUpdateKeeper gathers what the restore
 * itself replaces. Finish closes the run whether it succeeded, failed or threw.
 */
#include "update/history/RestoreKeptSet.h"

#include "device/DeviceNames.h"
#include "device/DeviceStorage.h"
#include "foundation/ApplicationException.h"
#include "foundation/AsciiCase.h"
#include "foundation/Dispatcher.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Sha256.h"
#include "update/history/DeviceKey.h"
#include "update/history/KeepingStorage.h"
#include "update/history/KeptSet.h"
#include "update/history/UpdateKeeper.h"

#include <algorithm>

namespace pelto {
namespace {

// One name of a path from the set's list: never a way out of its folder.
bool PlainName(std::string_view Name) {
    if (Name.empty() || Name == "." || Name == "..")
        return false;
    // The cast matters where char is signed: a byte of a UTF-8 name above 0x7F would be negative
    // there, compare below 0x20 and get the name refused.
    return std::none_of(Name.begin(), Name.end(), [](char C) {
        return C == '/' || C == DeviceSeparator || static_cast<unsigned char>(C) < 0x20;
    });
}

// Whether an update of Kind may have written Path: the set's list is a file of this
// computer, but what it names is put on a device and must stay where the kind writes.
bool PathOfKind(TUpdateType Kind, const std::string& Path) {
    // Split at the last separator, so the folder part is compared as a whole and a file in a
    // subfolder of a kind's folder does not match. Without a separator the file lies in the root
    // and the folder part is empty.
    const size_t cut = Path.rfind(DeviceSeparator);
    const std::string_view folder =
        cut == std::string::npos ? std::string_view() : std::string_view(Path).substr(0, cut);
    const std::string_view name =
        cut == std::string::npos ? std::string_view(Path) : std::string_view(Path).substr(cut + 1);
    if (!PlainName(name))
        return false;
    switch (Kind) {
    case utVersion:
        return folder.empty() && SameTextAscii(name, InstallerName);
    case utAirspace:
        return cut != std::string::npos && SameTextAscii(folder, AirspaceFolder);
    case utFlarm:
        return cut != std::string::npos && SameTextAscii(folder, RadarFolder);
    case utMaps:
        // The maps, and a combined map in the root that a region's map replaced.
        return (cut != std::string::npos && SameTextAscii(folder, MapsFolder)) ||
               (cut == std::string::npos && name.size() > 4 &&
                SameTextAscii(name.substr(name.size() - 4), ".cit"));
    // A kind not listed above has no place of its own, so a set of it that names a file counts as
    // damaged.
    default:
        return false;
    }
}

TFailure Damaged(const std::string& What) {
    return Fail(EFailure::BadData, "The kept set is damaged (" + What + "); nothing restored");
}

// Every file the set names is where it may go, and every copy is whole.
TStatus CheckedSet(const TUpdateRecord& Set, const std::string& Folder) {
    // Installed files have no copy to compare, but their paths are checked as strictly, because
    // the restore deletes what they name.
    for (const TRecordedFile& file : Set.Installed)
        if (!PathOfKind(Set.Kind, file.Path))
            return Damaged(Format("it names %s", file.Path));
    for (const TRecordedFile& file : Set.Replaced) {
        if (!PathOfKind(Set.Kind, file.Path) || !PlainName(file.Stored))
            return Damaged(Format("it names %s", file.Path));
        const std::string copy = Folder + "/" + file.Stored;
        // The cheap tests come first: a copy that is missing or of the wrong size is refused
        // without reading it through for its digest.
        if (!IsPlainFile(copy) || FileSizeOf(copy) != file.Size ||
            HashFileSHA256(copy) != file.Sha256)
            return Damaged(Format("the copy of %s differs from what was kept", file.Path));
    }
    return {};
}

// One run of a restore over a set that CheckedSet has passed; it does not check paths or copies
// again before using them.
class TRestore {
  public:
    TRestore(const std::string& Place, const TUpdateRecord& Set, std::string Folder,
             const TOnProgressEvent& Progress, const std::function<bool()>& Terminated,
             TUpdateKeeper& Keeper)
        : FSet(Set), FFolder(std::move(Folder)), FProgress(Progress), FTerminated(Terminated),
          FStorage(KeepingStorage(OpenDriveStorage(Place), Keeper)) {
        for (const TRecordedFile& file : FSet.Replaced)
            FTotal += file.Size;
    }

    // Removals come before writes, which frees their room on the drive for the files written back.
    // The first failure ends the run and leaves the steps already done in place.
    TStatus Run() {
        for (const TRecordedFile& file : FSet.Installed)
            if (TStatus removed = RemoveInstalled(file); !removed)
                return removed;
        for (const TRecordedFile& file : FSet.Replaced)
            if (TStatus written = WriteBack(file); !written)
                return written;
        return {};
    }

  private:
    TStatus RemoveInstalled(const TRecordedFile& File) {
        if (FTerminated())
            return Fail(EFailure::Cancelled, "Stopped");
        // What is written back in its place needs no removal first.
        const bool writtenBack =
            std::any_of(FSet.Replaced.begin(), FSet.Replaced.end(), [&](const TRecordedFile& Kept) {
                // Compared without regard to ASCII case, so an installed "Alps.cit" counts as
                // written back when the set holds "ALPS.CIT".
                return SameTextAscii(Kept.Path, File.Path);
            });
        const std::string entry = FStorage->PathOf(File.Path);
        // A file that is already gone is no failure, since the removal has nothing left to do.
        if (writtenBack || !FileExists(entry))
            return {};
        if (!FStorage->Delete(entry))
            return Fail(EFailure::DeviceWrite, Format("%s could not be removed", entry));
        return {};
    }

    TStatus WriteBack(const TRecordedFile& File) {
        if (FTerminated())
            return Fail(EFailure::Cancelled, "Stopped");
        // The folder may have gone since the update, so it is made before the copy; a file in the
        // root needs none.
        const size_t cut = File.Path.rfind(DeviceSeparator);
        if (cut != std::string::npos && !FStorage->MakeFolder(File.Path.substr(0, cut)))
            return Fail(EFailure::DeviceWrite,
                        Format("The folder of %s cannot be made", File.Path));
        // Bytes of the files finished before this one. With 400 bytes in all, 100 done and a file
        // of 200, the start shows 25 percent, and the file's own 50 percent shows (100 + 100) *
        // 100 / 400 = 50. The test for FTotal above 0 avoids a division by zero when each kept
        // file is empty.
        const int64_t before = FDone;
        // Each file's start is shown too: a small file's copy reports only its end.
        if (FProgress && FTotal > 0)
            Synchronize(
                [&] { FProgress(nullptr, static_cast<uint8_t>(before * 100 / FTotal), 0, 0); });
        const auto progress = [&](TObject* Sender, uint8_t Percent, double TimeLeft, double Rate) {
            if (FProgress && FTotal > 0)
                FProgress(Sender,
                          static_cast<uint8_t>((before + File.Size * Percent / 100) * 100 / FTotal),
                          TimeLeft, Rate);
        };
        const auto terminated = [&](TObject*, bool& bTerminated) { bTerminated = FTerminated(); };
        if (TStatus copied =
                FStorage->CopyFrom(FFolder + "/" + File.Stored, File.Path, progress, terminated);
            !copied)
            return copied;
        FDone += File.Size;
        // The digest is taken from the file on the drive, not from the copy, so a write that
        // reported success but stored other content still fails the restore.
        if (HashFileSHA256(FStorage->PathOf(File.Path)) != File.Sha256)
            return Fail(EFailure::DeviceWrite,
                        Format("%s reads back other than it was kept", File.Path));
        return {};
    }

    // The references belong to the caller of RestoreKeptSet, which outlives this object: it is a
    // temporary inside one statement there.
    const TUpdateRecord& FSet;
    const std::string FFolder;
    const TOnProgressEvent& FProgress;
    const std::function<bool()>& FTerminated;
    std::unique_ptr<TDeviceStorage> FStorage;
    int64_t FTotal = 0;
    int64_t FDone = 0;
};

} // namespace

TStatus RestoreKeptSet(const std::string& Place, TUpdateType Kind, const TOnProgressEvent& Progress,
                       const std::function<bool()>& Terminated) {
    const std::string key = DeviceKeyOf(Place);
    const std::string folder = KeptSetFolder(key, Kind);
    const std::optional<TUpdateRecord> set = ReadKeptSet(folder);
    // The kind in the record must match the one asked for, because CheckedSet takes the allowed
    // folders from the record.
    if (!IsKeptKind(Kind) || !set || set->Kind != Kind)
        return Fail(EFailure::NotFound, Format("Nothing of the %s is kept for the device at %s",
                                               UpdateTypeLogName(Kind), Place));
    // Checked before the keeper exists, so a damaged set ends here with no history entry and the
    // kept folder untouched.
    if (TStatus checked = CheckedSet(*set, folder); !checked)
        return checked;
    // The keeper gathers in the folder's .new sibling, so the copies being restored stay readable
    // until Finish swaps the folders.
    TUpdateKeeper keeper(Place, key, Kind, true);
    TStatus outcome;
    try {
        outcome = TRestore(Place, *set, folder, Progress, Terminated, keeper).Run();
    } catch (...) {
        outcome = Fail(EFailure::DeviceWrite, ExceptionMessage(std::current_exception()));
    }
    // Must run after a failure too: files already replaced by then are committed as the new kept
    // set, and the outcome goes into the history. A keeper destroyed without it drops what it
    // gathered.
    keeper.Finish(outcome);
    return outcome;
}

} // namespace pelto
