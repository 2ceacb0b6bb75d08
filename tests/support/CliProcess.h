#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace pelto::test {

// The built pelto-cli running in the background, as a user starts it from a shell: with the
// caller's environment plus Environment, its standard output and error in files of Folder,
// its standard input read from Input, started in WorkingFolder (empty: the caller's). A
// process still running when this object goes is killed.
class CliProcess {
  public:
    CliProcess(const std::vector<std::string>& Arguments,
               const std::map<std::string, std::string>& Environment, const std::string& Folder,
               const std::string& Input = "/dev/null", const std::string& WorkingFolder = "");
    // Another program the same way (pelto-cli.exe under Wine, say): Command is its full path
    // and its arguments. It must replace its starter by itself (exec), so that signals reach it.
    struct ProgramCommand {
        explicit ProgramCommand(std::vector<std::string> Command) : Words(std::move(Command)) {}
        std::vector<std::string> Words;
    };
    CliProcess(const ProgramCommand& Command, const std::map<std::string, std::string>& Environment,
               const std::string& Folder, const std::string& Input = "/dev/null",
               const std::string& WorkingFolder = "");
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    static std::string Program();
    // How often its main thread (the program's event loop) was switched in so far; -1 once
    // it has ended.
    int64_t MainThreadWakeUps() const;

    void Signal(int Number);
    // The raw wait status once the process has ended within Limit; nullopt otherwise.
    std::optional<int> Wait(std::chrono::milliseconds Limit);
    // Waits until the standard output holds Text.
    bool WaitForOutput(const std::string& Text, std::chrono::milliseconds Limit);
    std::string Output() const;
    std::string Errors() const;

  private:
    pid_t FPid = -1;
    std::optional<int> FStatus;
    std::string FOut;
    std::string FErr;
};

} // namespace pelto::test
