#pragma once

#include "device/ComponentUSB.h"
#include "foundation/platform/WaitObject.h"

#include <memory>
#include <optional>

namespace pelto::platform {

// One notice as the monitor reports it.
struct TUsbNotice {
    TUsbChange Change = TUsbChange::Other;
    bool IsUsbDevice = false; // a whole USB device, not an interface, volume or port
};

class IUsbMonitor {
  public:
    virtual ~IUsbMonitor() = default;
    // Marked when notices are waiting.
    virtual TWaitObject WaitObject() const = 0;
    // The next waiting notice, or none when nothing is waiting. Never blocks.
    virtual std::optional<TUsbNotice> NextNotice() = 0;
};

// A monitor of USB device notices; nullptr when the system offers none.
std::unique_ptr<IUsbMonitor> CreateUsbMonitor();

} // namespace pelto::platform
