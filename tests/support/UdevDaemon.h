#pragma once

#include "tests/support/GuiProcess.h"
#include "tests/support/TempDataFolder.h"

#include <memory>
#include <string>

namespace pelto::test {

// udev as a machine has it, for what learns of block devices through it: the machine's own
// daemon where it answers, otherwise one of the test's own, stopped again when this goes
// (and /run/udev removed where there was none). Needs root; Running() is false otherwise
// and SkipReason() says why.
class UdevDaemon {
  public:
    UdevDaemon();
    ~UdevDaemon();
    UdevDaemon(const UdevDaemon&) = delete;
    UdevDaemon& operator=(const UdevDaemon&) = delete;

    bool Running() const { return FSkipReason.empty(); }
    const std::string& SkipReason() const { return FSkipReason; }
    // Whether the reason is a tool of the install step that is missing.
    bool ToolMissing() const { return FToolMissing; }

  private:
    TempFolder FFolder;
    std::unique_ptr<GuiProcess> FDaemon;
    bool FMadeRunUdev = false;
    std::string FSkipReason;
    bool FToolMissing = false;
};

} // namespace pelto::test
