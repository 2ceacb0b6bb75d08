/*
 * Wraps a drive's storage so that each delete and copy made through it is reported to a
 * TUpdateKeeper, while the other calls go straight to the wrapped storage. The keeper is asked
 * first, the wrapped storage then does the work, and its result decides which keeper call follows.
 * That order matters: the old content can be copied only while the file is still there, and a
 * change is recorded only once it has happened.
 */
#include "update/history/KeepingStorage.h"

#include "update/history/UpdateKeeper.h"

namespace pelto {
namespace {

class TKeepingStorage : public TDeviceStorage {
  public:
    TKeepingStorage(std::unique_ptr<TDeviceStorage> Inner, TUpdateKeeper& Keeper)
        : FInner(std::move(Inner)), FKeeper(Keeper) {}

    std::unique_ptr<TDeviceSession> OpenSession() override { return FInner->OpenSession(); }
    std::string PathOf(std::string_view Relative) override { return FInner->PathOf(Relative); }
    bool Exists(std::string_view Relative) override { return FInner->Exists(Relative); }
    std::vector<std::string> List(std::string_view Folder, const std::string& Mask) override {
        return FInner->List(Folder, Mask);
    }
    bool MakeFolder(std::string_view Folder) override { return FInner->MakeFolder(Folder); }
    // Entry is already a local path, the form the keeper works with, so it needs no PathOf as a
    // copy's Destination does.
    bool Delete(const std::string& Entry) override {
        // True only when this very call made the copy. If the file was kept earlier in the same
        // update and a later delete fails, this is false and the earlier copy stays in the set.
        const bool kept = FKeeper.BeforeChange(Entry);
        const bool deleted = FInner->Delete(Entry);
        if (deleted)
            FKeeper.Deleted(Entry);
        else if (kept)
            FKeeper.Unchanged(Entry);
        return deleted;
    }
    TStatus CopyFrom(const std::string& Source, std::string_view Destination,
                     const TOnProgressEvent& ProgressEvent,
                     const TTerminatedQueryEvent& TerminatedQuery) override {
        return Written(Source, Destination, [&] {
            return FInner->CopyFrom(Source, Destination, ProgressEvent, TerminatedQuery);
        });
    }
    TStatus CopyFromPlain(const std::string& Source, std::string_view Destination) override {
        return Written(Source, Destination,
                       [&] { return FInner->CopyFromPlain(Source, Destination); });
    }
    TStatus Fits(std::string_view Folder,
                 const std::function<std::vector<TDeviceWrite>()>& Plan) override {
        return FInner->Fits(Folder, Plan);
    }
    bool ReadExecutableVersion(double& Version, TPeltoType& Kind) override {
        return FInner->ReadExecutableVersion(Version, Kind);
    }
    int64_t TotalSize() override { return FInner->TotalSize(); }

  private:
    template <class TCopy>
    TStatus Written(const std::string& Source, std::string_view Destination, TCopy Copy) {
        // PathOf refuses a link below the root by throwing, as the copy itself would.
        const std::string entry = FInner->PathOf(Destination);
        const bool kept = FKeeper.BeforeChange(entry);
        // Starts the digest of Source on another thread, beside the copy; Installed waits for it.
        FKeeper.Installing(Source);
        TStatus copied = Copy();
        // A failed write leaves the file it would have replaced as it was.
        if (copied)
            FKeeper.Installed(entry, Source);
        else if (kept)
            FKeeper.Unchanged(entry);
        return copied;
    }

    std::unique_ptr<TDeviceStorage> FInner;
    // Not owned: the keeper must outlive this storage.
    TUpdateKeeper& FKeeper;
};

} // namespace

std::unique_ptr<TDeviceStorage> KeepingStorage(std::unique_ptr<TDeviceStorage> Inner,
                                               TUpdateKeeper& Keeper) {
    return std::make_unique<TKeepingStorage>(std::move(Inner), Keeper);
}

} // namespace pelto
