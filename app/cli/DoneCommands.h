#pragma once

#include "app/cli/StationEvent.h"
#include "app/cli/platform/ChildProcess.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelto::cli {

class TEventLoop;

// The station's done commands while they run. Each is a program and its arguments, run
// without a shell, with the PELTO_* fields of its device's event in its environment as
// printable text (the rule of the event line: no line break or control character of a
// label reaches it), and killed once its time is up. How each ended is told as a
// "done-command" event. The loop is woken when one ends.
class TDoneCommands {
  public:
    using TClock = std::chrono::steady_clock;
    using TReport = std::function<void(const TStationEvent&)>;

    TDoneCommands(TEventLoop& Loop, TReport Report);
    ~TDoneCommands();
    TDoneCommands(const TDoneCommands&) = delete;
    TDoneCommands& operator=(const TDoneCommands&) = delete;

    // Runs Command (split at blanks) for Event; an empty command runs nothing.
    void Start(const std::string& Command, const TStationEvent& Event, int TimeoutSeconds);
    // Tells the commands that ended, and kills those whose time is up.
    void Reap();
    // When Reap must look without being woken; nullopt while none runs.
    std::optional<TClock::time_point> NextLook() const;
    // Waits until every command has ended or been killed.
    void WaitAll();

  private:
    struct TCommand {
        platform::TChild Child; // without an End it is looked at now and then instead
        std::string Device;
        int TimeoutSeconds;
        TClock::time_point Deadline;
    };

    // Stops waiting on the command's end and lets go of it.
    void Release(TCommand& Command);

    TEventLoop& FLoop;
    TReport FReport;
    std::vector<TCommand> FCommands;
};

} // namespace pelto::cli
