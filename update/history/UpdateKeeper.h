#pragma once

#include "foundation/Result.h"
#include "update/history/UpdateRecord.h"

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelto {

// Keeps what one update (or restore) of one device replaces, and records it when it ends.
// Entries are local paths on the drive at Place (what a drive storage's PathOf and List
// give). The update thread that runs the update calls it, alone.
class TUpdateKeeper {
  public:
    // Place is the device's root; Key its DeviceKeyOf.
    TUpdateKeeper(std::string Place, std::string Key, TUpdateType Kind, bool Restore);
    ~TUpdateKeeper();
    TUpdateKeeper(const TUpdateKeeper&) = delete;
    TUpdateKeeper& operator=(const TUpdateKeeper&) = delete;

    // Before the file at Entry is replaced or deleted: its content is copied into the set
    // being gathered (once per file; what this update installed itself is not kept). True
    // when this call kept it.
    [[nodiscard]] bool BeforeChange(const std::string& Entry);
    // After Entry was deleted: a file this update installed is no longer its work.
    void Deleted(const std::string& Entry);
    // After a write or a delete of Entry, for which BeforeChange kept it, failed and left the
    // file as it was: it was not replaced after all.
    void Unchanged(const std::string& Entry);
    // Before Source is written to Entry: its digest is taken meanwhile.
    void Installing(const std::string& Source);
    // After Source was written to Entry.
    void Installed(const std::string& Entry, const std::string& Source);
    // Once, when the update has ended: the gathered set becomes the kept one (or the log
    // says why nothing was kept) and the update goes into the device's history.
    void Finish(const TStatus& Outcome);

    const std::string& Key() const { return FKey; }

  private:
    // The device-relative path of Entry; empty when it is not below the place.
    std::string RelativeOf(const std::string& Entry) const;
    void NotKept(const std::string& Reason);
    // A record of File whose digest is taken on a thread of its own until Finish needs it.
    TRecordedFile Digesting(const std::string& Relative, const std::string& File);
    // Puts the digests taken meanwhile into the record; false when a kept copy's failed.
    bool CollectDigests();

    std::string FPlace;
    std::string FKey;
    std::string FGathering;
    TUpdateRecord FRecord;
    int64_t FKeptBytes = 0;
    size_t FStored = 0;
    // Why nothing of this update is kept; empty while it is.
    std::string FNotKept;
    bool FFinished = false;
    // The digests being taken, each under the mark its record holds in their place.
    std::vector<std::pair<std::string, std::future<std::string>>> FDigests;
    // The digests of files being installed, by the file they are of, with their mark.
    std::vector<std::pair<std::string, std::string>> FInstalling;
};

// The keeper of an update of Kind for the device at Place, or null (with a log line that
// says why) where nothing is kept: a kind without content of its own (a repair, the
// program's update), or a device on ActiveSync, whose files are not read back.
std::unique_ptr<TUpdateKeeper> KeeperForUpdate(const std::string& Place, bool OnDrive,
                                               TUpdateType Kind, bool Restore);

} // namespace pelto
