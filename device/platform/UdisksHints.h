#pragma once

#include <string>

struct sd_bus;

namespace pelto::platform {

// Asks udisks2 on the system bus what it thinks of block devices, and has it mount and
// unmount their file systems. Knows nothing when no system bus or no udisks2 runs; it is
// never started for this. One object serves one thread; it connects at the first question.
// What Mount and Unmount say when udisks2 has not (yet) seen the device.
inline constexpr char UnknownDevice[] = "udisks2 does not know it";

class TUdisksHints {
  public:
    TUdisksHints() = default;
    ~TUdisksHints();
    TUdisksHints(const TUdisksHints&) = delete;
    TUdisksHints& operator=(const TUdisksHints&) = delete;

    // Whether udisks2 counts /dev/Name as one of the machine's own devices (HintSystem);
    // false when it cannot tell.
    bool MarkedSystem(const std::string& Name);

    // Whether udisks2 runs on the system bus (asked once).
    bool Running();
    // Has udisks2 mount the file system of /dev/Name with Options (as mount(8) takes them)
    // where it mounts media; the mount point, or empty with udisks2's word in Error (its
    // error's name first, or UnknownDevice).
    std::string Mount(const std::string& Name, const std::string& Options, std::string& Error);
    // Has udisks2 unmount the file system of /dev/Name; false with its word in Error.
    bool Unmount(const std::string& Name, std::string& Error);

  private:
    // udisks2's object of /dev/Name; empty when it has none.
    std::string ObjectOf(const std::string& Name);
    bool CallFilesystem(const std::string& Name, const char* Method, const std::string& Options,
                        std::string* Result, std::string& Error);

    sd_bus* FBus = nullptr;
    bool FAsked = false;
    bool FRunning = false;
};

} // namespace pelto::platform
