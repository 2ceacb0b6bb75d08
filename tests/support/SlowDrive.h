#pragma once

#include "tests/support/FuseMount.h"
#include "tests/support/PeltoDrives.h"

#include <chrono>
#include <string>

namespace pelto::test {

// A drive folder that takes its time with every write: a FUSE file system (slow_fs.py) over
// a backing folder of its own, so that a copy onto it lasts long enough for a test to meet
// it. Needs /dev/fuse and python3-fusepy; a test skips when Mounted() is false. Unmounted
// before the folder goes.
class SlowDrive : public PeltoDriveFolder {
  public:
    // With InterruptEvery, every so many writes fail with EINTR and write nothing, as a write
    // that a signal interrupts does on a medium served by a program (FUSE).
    explicit SlowDrive(std::chrono::milliseconds WriteDelay, int InterruptEvery = 0);

    bool Mounted() const { return FMount.Mounted(); }
    std::string SkipReason() const;
    // Whether the reason is python3-fusepy missing, rather than /dev/fuse.
    bool ToolMissing() const { return FuseMount::ToolMissing(); }

  private:
    TempFolder FBacking;
    FuseMount FMount;
};

} // namespace pelto::test
