#pragma once

#include "tests/support/GuiProcess.h"

#include <memory>
#include <string>

namespace pelto::test {

// A panel that speaks StatusNotifierItem: xfce4-panel holding only its status tray (the
// watcher and a host on the session bus of the caller's environment, see PrivateSessionBus)
// with its settings daemon. On a display of its own it offers the program's display no
// XEmbed tray: a panel of StatusNotifierItem alone, as the program meets it on Wayland or
// under a desktop whose panel knows no XEmbed. Typical use:
//
//   if (const std::string missing = StatusNotifierPanel::MissingProgram(); !missing.empty())
//       PELTO_SKIP_MISSING_TOOL() << missing << " is not installed";
//   StatusNotifierPanel panel;
//   ASSERT_TRUE(panel.Start(folder, true));
//   ASSERT_TRUE(WaitUntil([] { return !RegisteredItem().empty(); }, 60s, 100ms));
class StatusNotifierPanel {
  public:
    StatusNotifierPanel() = default;
    ~StatusNotifierPanel();
    StatusNotifierPanel(const StatusNotifierPanel&) = delete;
    StatusNotifierPanel& operator=(const StatusNotifierPanel&) = delete;

    static std::string MissingProgram();
    // Writes the panel's settings into Folder and starts it (on an X server of its own when
    // OwnDisplay, else on DISPLAY); waits until the watcher is on the bus.
    bool Start(const std::string& Folder, bool OwnDisplay);
    // Ends the panel and waits until the watcher has left the bus.
    bool Stop();
    std::string Output() const;

  private:
    std::string FOutputFile;
    std::unique_ptr<GuiProcess> FXServer;
    std::unique_ptr<GuiProcess> FSettings;
    std::unique_ptr<GuiProcess> FPanel;
};

// Whether Name has an owner on the session bus.
bool BusNameOwned(const std::string& Name);
// The bus name of the first item registered with the watcher; empty while there is none.
std::string RegisteredItem();

} // namespace pelto::test
