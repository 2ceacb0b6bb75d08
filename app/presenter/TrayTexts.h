#pragma once

#include "foundation/PeltoInfo.h"

#include <optional>
#include <span>
#include <string>

namespace pelto {
struct TSessionDevice;
}

namespace pelto::presenter {

// A message the tray shows beside its icon, and what the log says of it.
struct TBalloon {
    std::string Title;
    std::string Text;
    // The log's account of what was announced, in English whatever the language shown.
    std::string LogLine;

    bool operator==(const TBalloon&) const = default;
};

// The tray icon's tooltip: the names of the devices shown, or that none is connected.
std::string TrayHint(std::span<const TSessionDevice> Shown);

// The tray menu's first and last items; between them the drawer's items, as the drawer
// names them.
std::string TrayOpenText();
std::string TrayExitText();

// The balloon announcing what a device just connected can have; none when it has no update.
std::optional<TBalloon> DeviceUpdatesBalloon(const TPeltoInfo& Dev);

// The balloon announcing a newer version of the program itself.
TBalloon AppUpdateBalloon(const std::string& Version);

} // namespace pelto::presenter
