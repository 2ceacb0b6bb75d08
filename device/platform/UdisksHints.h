#pragma once

#include <string>

struct sd_bus;

namespace pelto::platform {

// Asks udisks2 on the system bus what it thinks of block devices. Knows nothing when no
// system bus or no udisks2 runs; it is never started for this. One object serves one
// thread; it connects at the first question.
class TUdisksHints {
  public:
    TUdisksHints() = default;
    ~TUdisksHints();
    TUdisksHints(const TUdisksHints&) = delete;
    TUdisksHints& operator=(const TUdisksHints&) = delete;

    // Whether udisks2 counts /dev/Name as one of the machine's own devices (HintSystem);
    // false when it cannot tell.
    bool MarkedSystem(const std::string& Name);

  private:
    bool Running();

    sd_bus* FBus = nullptr;
    bool FAsked = false;
    bool FRunning = false;
};

} // namespace pelto::platform
