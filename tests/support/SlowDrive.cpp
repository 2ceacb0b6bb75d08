#include "tests/support/SlowDrive.h"

namespace pelto::test {

SlowDrive::SlowDrive(std::chrono::milliseconds WriteDelay)
    : FMount("slow_fs.py", Path(), {FBacking.Path(), Path(), std::to_string(WriteDelay.count())}) {}

std::string SlowDrive::SkipReason() const {
    return "a slow drive needs /dev/fuse and python3-fusepy";
}

} // namespace pelto::test
