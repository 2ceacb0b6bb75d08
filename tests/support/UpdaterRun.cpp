/*
 * Starts the program with its XDG folders below one temporary folder and reads back what it wrote
 * there. The constructor makes the log and runtime folders, and Start passes the same paths to the
 * process through its environment. The log methods read main.log afresh on every call, so a wait
 * sees lines as the running program adds them.
 */
#include "tests/support/UpdaterRun.h"

#include "tests/support/WaitUntil.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

namespace pelto::test {

using namespace std::chrono_literals;

UpdaterRun::UpdaterRun() {
    std::filesystem::create_directories(LogFolder());
    // The XDG rules ask for a runtime folder open to its owner alone, hence the mode set right
    // after.
    std::filesystem::create_directories(Path() + "/run");
    ::chmod((Path() + "/run").c_str(), 0700);
}

std::string UpdaterRun::LogFolder() const {
    return Path() + "/state/Halvane/Pelto Updater/Logs";
}

std::string UpdaterRun::SettingsFile() const {
    return Path() + "/config/Halvane/Pelto Updater/Settings.xml";
}

std::string UpdaterRun::Log() const {
    return ReadFile(LogFolder() + "/main.log");
}

size_t UpdaterRun::LogCount(const std::string& Text) const {
    const std::string log = Log();
    size_t count = 0;
    // Going on one character after each match also counts overlapping ones: "--" occurs twice in
    // "---".
    for (size_t at = log.find(Text); at != std::string::npos; at = log.find(Text, at + 1))
        ++count;
    return count;
}

bool UpdaterRun::WaitForLog(const std::string& Text, size_t Times) const {
    return WaitUntil([&] { return LogCount(Text) >= Times; }, 60s, 50ms);
}

std::string UpdaterRun::Output() const {
    return ReadFile(Path() + "/output.txt");
}

std::unique_ptr<GuiProcess>
UpdaterRun::Start(const std::vector<std::string>& Arguments,
                  const std::map<std::string, std::string>& Environment) {
    std::vector<std::string> command{GuiProcess::PeltoUpdater()};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    std::map<std::string, std::string> environment{
        {"XDG_DATA_HOME", Path() + "/data"},   {"XDG_CONFIG_HOME", Path() + "/config"},
        {"XDG_STATE_HOME", Path() + "/state"}, {"XDG_CACHE_HOME", Path() + "/cache"},
        {"XDG_RUNTIME_DIR", Path() + "/run"},  {"PELTO_SYSTEM_MEDIA", "0"},
        {"PELTO_DRIVES", Path() + "/none"}};
    // Assignment replaces a default of the same name, which insert would keep.
    for (const auto& [name, value] : Environment)
        environment[name] = value;
    return std::make_unique<GuiProcess>(command, environment, Path() + "/output.txt");
}

bool EndsWithZero(GuiProcess& Process, std::chrono::milliseconds Limit) {
    const std::optional<int> status = Process.Wait(Limit);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

} // namespace pelto::test
