#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace pelto::test {

// One of the test cards' FUSE file systems (a script beside this file, run by Debian's
// python3) mounted on a folder: started until it says "mounted", unmounted lazily (a program
// under test may still hold a file open on it) and waited for.
class FuseMount {
  public:
    // Script is the file name in tests/support; Arguments follow it. Mounted() is false when
    // it did not mount (no /dev/fuse, no python3-fusepy).
    FuseMount(const std::string& Script, const std::string& MountPoint,
              const std::vector<std::string>& Arguments);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool Mounted() const { return FPid > 0; }
    // Unmounts now; true when the file system ended by itself.
    bool Unmount();

    // Whether the reason for not mounting is python3-fusepy missing, rather than /dev/fuse.
    static bool ToolMissing();

  private:
    std::string FMountPoint;
    pid_t FPid = -1;
};

} // namespace pelto::test
