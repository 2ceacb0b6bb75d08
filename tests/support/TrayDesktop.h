#pragma once

#include "tests/support/GuiProcess.h"

#include <memory>
#include <string>

namespace pelto::test {

// A desktop for the windowed program on a real X server: Xvfb on a display of its own, a
// window manager (openbox) and a tray host (tint2), which may come later or go away. DISPLAY names
// it while the object lives. Typical use:
//
//   if (const std::string missing = TrayDesktop::MissingProgram(); !missing.empty())
//       PELTO_SKIP_MISSING_TOOL() << missing << " is not installed"; // MissingTool.h
//   TrayDesktop desktop;
//   ASSERT_TRUE(desktop.Start(folder + "/desktop.txt"));
class TrayDesktop {
  public:
    TrayDesktop() = default;
    ~TrayDesktop();
    TrayDesktop(const TrayDesktop&) = delete;
    TrayDesktop& operator=(const TrayDesktop&) = delete;

    // The first program the desktop (or its inspection) needs that is not installed; empty
    // when all are.
    static std::string MissingProgram();
    // Starts the three and waits until the tray host has its window; their output goes to
    // OutputFile. Without WithTray the desktop has no notification area until StartTrayHost.
    // False when the desktop did not come up.
    bool Start(const std::string& OutputFile, bool WithTray = true);
    // Starts the tray host (again) and waits for its window; StopTrayHost ends it and waits
    // until its window is gone.
    bool StartTrayHost();
    bool StopTrayHost();

  private:
    std::string FOutputFile;
    std::unique_ptr<GuiProcess> FXvfb;
    std::unique_ptr<GuiProcess> FWindowManager;
    std::unique_ptr<GuiProcess> FTrayHost;
};

// Xvfb on a display it picks itself; Display receives its name (":N") once it accepts
// clients. Null when it did not come up.
std::unique_ptr<GuiProcess> StartXServer(const std::string& OutputFile, std::string& Display);

// The standard output of a shell command (its errors are dropped).
std::string Shell(const std::string& Command);
// The X window id of the program's icon in tint2's tray (a window of the program's, under
// either of its names, that descends from tint2's window); empty while there is none.
std::string TrayIconWindow();
inline bool IconInTray() {
    return !TrayIconWindow().empty();
}
// Clicks the program's icon in tint2's tray Clicks times in a row with the left button, as a
// user does (a double click: 2); false when there is no icon.
bool ClickTrayIcon(int Clicks);
// The X window id of the visible main window of PeltoUpdater; empty when none is shown.
std::string VisibleMainWindow();
// The X window id of the window manager's active window, in VisibleMainWindow's form.
std::string ActiveWindow();

} // namespace pelto::test
