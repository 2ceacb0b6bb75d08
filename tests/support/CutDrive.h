#pragma once

#include "tests/support/FuseMount.h"
#include "tests/support/PeltoDrives.h"

#include <string>
#include <vector>

namespace pelto::test {

// A drive folder whose power goes after a given number of changes: a FUSE file system
// (cut_fs.py) over Backing, a folder the test keeps, which journals every operation that
// changes the card in the order carried out. After CutAfter of them every operation fails,
// as on a card pulled out or without power, and nothing more reaches Backing; CutAfter 0
// never cuts. Needs /dev/fuse and python3-fusepy; a test skips when Mounted() is false.
class CutDrive : public PeltoDriveFolder {
  public:
    CutDrive(const std::string& Backing, long CutAfter);

    bool Mounted() const { return FMount.Mounted(); }
    std::string SkipReason() const;
    bool ToolMissing() const { return FuseMount::ToolMissing(); }

    // Unmounts; afterwards Backing holds what the card kept.
    void Unmount() { FMount.Unmount(); }
    // The changes carried out so far, one a line: the operation, its path and its details,
    // apart by tabs ("write\t/Maps/Europe.cit\t0\t2048", "rename\t/A.pelto-part\t/A").
    std::vector<std::string> Journal() const;

  private:
    TempFolder FJournalFolder;
    FuseMount FMount;
};

} // namespace pelto::test
