#pragma once

#include "tests/support/TempDataFolder.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace pelto::test {

// Points the application data folder into a temporary folder while it lives.
class ScopedDataFolder {
  public:
    ScopedDataFolder() {
        if (const char* xdg = std::getenv("XDG_DATA_HOME"))
            FSaved = xdg, FHad = true;
        ::setenv("XDG_DATA_HOME", FTemp.Path().c_str(), 1);
    }
    ~ScopedDataFolder() {
        if (FHad)
            ::setenv("XDG_DATA_HOME", FSaved.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

    const TempFolder& Temp() const { return FTemp; }

  private:
    TempFolder FTemp;
    std::string FSaved;
    bool FHad = false;
};

// Saves a picture of Widget as <Name>.png into the folder named by PELTO_SCREENSHOT_DIR,
// when that is set: for looking at the windows, not for checking them.
inline void SaveScreenshot(QWidget& Widget, const char* Name) {
    if (const char* folder = std::getenv("PELTO_SCREENSHOT_DIR"))
        Widget.grab().save(QString::fromUtf8(folder) + "/" + Name + ".png");
}

} // namespace pelto::test
