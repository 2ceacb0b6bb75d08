#pragma once

#include "tests/support/TempDataFolder.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace pelto::test {

// Points the program's folders into a temporary folder while it lives.
class ScopedDataFolder {
  public:
    ScopedDataFolder() = default;
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

    const TempFolder& Temp() const { return FTemp; }

  private:
    TempFolder FTemp;
    ScopedAppHomes FHomes{FTemp.Path()};
};

// Saves a picture of Widget as <Name>.png into the folder named by PELTO_SCREENSHOT_DIR,
// when that is set: for looking at the windows, not for checking them.
inline void SaveScreenshot(QWidget& Widget, const char* Name) {
    if (const char* folder = std::getenv("PELTO_SCREENSHOT_DIR"))
        Widget.grab().save(QString::fromUtf8(folder) + "/" + Name + ".png");
}

// Delivers what waits in the event loop's queue. Once a window has waited for its worker,
// whatever the worker handed over is queued already: nothing of it can come later.
inline void DeliverQueued() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace pelto::test
