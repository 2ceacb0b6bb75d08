#pragma once

#include "tests/support/PeltoDrives.h"
#include "tests/support/ScopedMount.h"

#include <cstdint>
#include <map>
#include <string>

namespace pelto::test {

// A drive folder with a small tmpfs mounted over it: a card that fills up. Mounting needs
// root; a test skips when Mounted() is false (SkipReason() says why). Unmounted before the
// folder goes.
class SmallTmpfsDrive : public PeltoDriveFolder {
  public:
    // With Entries, the volume holds at most so many files and folders: a card whose
    // directory is full while it still has bytes to spare.
    explicit SmallTmpfsDrive(int64_t Size = int64_t{1} << 20, int64_t Entries = 0);

    bool Mounted() const { return FMount.Mounted(); }
    std::string SkipReason() const;
    // Fills the volume with a file of its own so that exactly Bytes stay free.
    void LeaveFree(int64_t Bytes) const;
    int64_t FreeBytes() const;
    // Takes the volume's last free entries with empty files of its own: no new file fits.
    void LeaveNoFreeEntries() const;
    // Every file on the drive by relative path, with the MD5 of its content: what a test
    // compares before and after.
    std::map<std::string, std::string> Contents() const;

  private:
    ScopedMount FMount;
};

} // namespace pelto::test
