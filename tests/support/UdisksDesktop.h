#pragma once

#include "tests/support/GuiProcess.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/UdevDaemon.h"

#include <memory>
#include <string>
#include <vector>

namespace pelto::test {

// udisks2 as a desktop has it: its daemon on a system bus of the test's own, over udev
// (started too when none runs). Media are loop devices of image files, set up and mounted
// with udisksctl as a file manager does. Needs root, the packages udisks2, dbus and udev,
// and free loop devices; Running() is false otherwise and SkipReason() says why. Everything
// it set up is taken down when it goes.
class UdisksDesktop {
  public:
    UdisksDesktop();
    ~UdisksDesktop();
    UdisksDesktop(const UdisksDesktop&) = delete;
    UdisksDesktop& operator=(const UdisksDesktop&) = delete;

    bool Running() const { return FSkipReason.empty(); }
    const std::string& SkipReason() const { return FSkipReason; }
    // Whether the reason is a tool of the install step that is missing.
    bool ToolMissing() const { return FToolMissing; }
    // The address that DBUS_SYSTEM_BUS_ADDRESS gives a program of this desktop.
    const std::string& BusAddress() const { return FBusAddress; }

    // Sets Image up as a loop device (its /dev path; empty when that failed). A user's
    // medium is what udisks2 takes for a plugged-in card, otherwise the loop device stays
    // one of the machine's own (set up by root).
    std::string SetUpLoop(const std::string& Image, bool UserMedium);
    // Mounts Device where udisks2 puts media (/media/root/LABEL); the mount point, or empty.
    std::string Mount(const std::string& Device);
    bool Unmount(const std::string& Device);
    // What udisks2 says of a device's HintSystem ("true", "false"; empty when unknown).
    std::string HintSystem(const std::string& Device);

  private:
    ToolResult Ctl(const std::string& Arguments);

    TempFolder FFolder;
    std::unique_ptr<UdevDaemon> FUdev;
    std::unique_ptr<GuiProcess> FBus;
    std::unique_ptr<GuiProcess> FUdisks;
    std::string FBusAddress;
    std::string FSkipReason;
    bool FToolMissing = false;
    std::string FRules;
    std::vector<std::string> FLoops;
};

} // namespace pelto::test
