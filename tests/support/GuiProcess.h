#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pelto::test {

// The built windowed program, or a helper of the desktop (Xvfb, a window manager), running
// in the background with the caller's environment plus Environment; its output goes to
// OutputFile. A process still running when this object goes is ended (SIGTERM, then
// SIGKILL), and so it is when the test process dies.
class GuiProcess {
  public:
    GuiProcess(const std::vector<std::string>& Command,
               const std::map<std::string, std::string>& Environment,
               const std::string& OutputFile);
    ~GuiProcess();
    GuiProcess(const GuiProcess&) = delete;
    GuiProcess& operator=(const GuiProcess&) = delete;

    // The built PeltoUpdater.
    static std::string PeltoUpdater();
    // The full path of a program found in PATH; empty when there is none.
    static std::string FindProgram(const std::string& Name);

    pid_t Pid() const { return FPid; }
    // The raw wait status once the process has ended within Limit; nullopt otherwise.
    std::optional<int> Wait(std::chrono::milliseconds Limit);
    bool Running();

  private:
    pid_t FPid = -1;
    std::optional<int> FStatus;
};

} // namespace pelto::test
