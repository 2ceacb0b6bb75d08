#pragma once

#include "tests/support/TempDataFolder.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace pelto::test {

// Sets an environment variable while it lives, and puts back what was there.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* Name, const std::string& Value) : FName(Name) {
        if (const char* old = std::getenv(Name))
            FSaved = old, FHad = true;
        ::setenv(Name, Value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (FHad)
            ::setenv(FName, FSaved.c_str(), 1);
        else
            ::unsetenv(FName);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* FName;
    std::string FSaved;
    bool FHad = false;
};

// Points the user's data, cache and runtime folders into a temporary folder while it
// lives: a window (its restore socket, its logs) never writes into the real home.
class ScopedDataFolder {
  public:
    ScopedDataFolder()
        : FData("XDG_DATA_HOME", FTemp.Path()), FCache("XDG_CACHE_HOME", FTemp.Path() + "/cache"),
          FRuntime("XDG_RUNTIME_DIR", MakeRuntimeFolder(FTemp.Path() + "/run")) {}

    const TempFolder& Temp() const { return FTemp; }

  private:
    static std::string MakeRuntimeFolder(const std::string& Path) {
        ::mkdir(Path.c_str(), 0700);
        return Path;
    }

    TempFolder FTemp;
    ScopedEnvironment FData;
    ScopedEnvironment FCache;
    ScopedEnvironment FRuntime;
};

// Saves a picture of Widget as <Name>.png into the folder named by PELTO_SCREENSHOT_DIR,
// when that is set: for looking at the windows, not for checking them.
inline void SaveScreenshot(QWidget& Widget, const char* Name) {
    if (const char* folder = std::getenv("PELTO_SCREENSHOT_DIR"))
        Widget.grab().save(QString::fromUtf8(folder) + "/" + Name + ".png");
}

} // namespace pelto::test
