#pragma once

#include "tests/support/GuiProcess.h"
#include "tests/support/TempDataFolder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelto::test {

// Runs of the built PeltoUpdater with folders of a temporary folder of their own (data,
// config, state, cache and runtime, each a folder of its own), no system media, and the log
// switched on. Every run of one object
// shares the folders, so that a second start meets the first. Typical use:
//
//   UpdaterRun run;
//   auto app = run.Start({"-postinst"}, {{"QT_QPA_PLATFORM", "xcb"}});
//   ASSERT_TRUE(run.WaitForLog("Main window: shown"));
class UpdaterRun {
  public:
    UpdaterRun();

    const std::string& Path() const { return FTemp.Path(); }
    std::string LogFolder() const;
    std::string SettingsFile() const;
    std::string Log() const;
    size_t LogCount(const std::string& Text) const;
    bool WaitForLog(const std::string& Text, size_t Times = 1) const;
    // The program's own standard output and errors, of every run.
    std::string Output() const;

    // Starts the program with Arguments and the folders' environment plus Environment.
    std::unique_ptr<GuiProcess> Start(const std::vector<std::string>& Arguments,
                                      const std::map<std::string, std::string>& Environment);

  private:
    TempFolder FTemp;
};

// Whether a process ended normally with exit code 0 within Limit.
bool EndsWithZero(GuiProcess& Process, std::chrono::milliseconds Limit);

} // namespace pelto::test
