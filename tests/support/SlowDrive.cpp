/*
 * Builds the command line of slow_fs.py and mounts it over the drive folder, with a second
 * temporary folder as its backing.
 */
#include "tests/support/SlowDrive.h"

#include <string>
#include <vector>

namespace pelto::test {

namespace {

std::vector<std::string> Arguments(const std::string& Backing, const std::string& MountPoint,
                                   std::chrono::milliseconds WriteDelay, int InterruptEvery) {
    std::vector<std::string> arguments = {Backing, MountPoint, std::to_string(WriteDelay.count())};
    // Left out at 0: a delay of 50 ms alone gives three arguments, with InterruptEvery 3 a fourth,
    // "3".
    if (InterruptEvery > 0)
        arguments.push_back(std::to_string(InterruptEvery));
    return arguments;
}

} // namespace

SlowDrive::SlowDrive(std::chrono::milliseconds WriteDelay, int InterruptEvery)
    : FMount("slow_fs.py", Path(), Arguments(FBacking.Path(), Path(), WriteDelay, InterruptEvery)) {
}

std::string SlowDrive::SkipReason() const {
    return "a slow drive needs /dev/fuse and python3-fusepy";
}

} // namespace pelto::test
