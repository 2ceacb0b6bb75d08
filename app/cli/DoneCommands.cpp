#include "app/cli/DoneCommands.h"

#include "app/cli/platform/EventLoop.h"
#include "foundation/Format.h"
#include "foundation/PrintableText.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace pelto::cli {
namespace {

// Without a descriptor for a command's end, it is looked at this often.
constexpr std::chrono::milliseconds LookStep{100};

std::vector<std::string> SplitAtBlanks(const std::string& Text) {
    std::istringstream in(Text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

TDoneCommands::TDoneCommands(TEventLoop& Loop, TReport Report)
    : FLoop(Loop), FReport(std::move(Report)) {}

TDoneCommands::~TDoneCommands() {
    for (TCommand& command : FCommands)
        Release(command);
}

void TDoneCommands::Release(TCommand& Command) {
    FLoop.Unwatch(Command.Child.End);
    platform::ReleaseChild(Command.Child);
}

void TDoneCommands::Start(const std::string& Command, const TStationEvent& Event,
                          int TimeoutSeconds) {
    const std::vector<std::string> words = SplitAtBlanks(Command);
    if (words.empty())
        return;
    // No shell: the words are the program and its arguments; what was done goes in the
    // environment, where no device name can turn into a command, nor into a line of its own
    // in what the command prints.
    std::vector<std::string> environment = platform::OwnEnvironment();
    std::erase_if(environment,
                  [](const std::string& Entry) { return Entry.starts_with("PELTO_"); });
    for (const auto& [name, value] : Event.Fields)
        environment.push_back(name + '=' + PrintableText(value));
    std::string reason;
    const std::optional<platform::TChild> child =
        platform::StartChild(words, std::move(environment), reason);
    const std::string device = Event.Get("PELTO_DEVICE");
    if (!child) {
        TStationEvent failed;
        failed.Set("PELTO_EVENT", "done-command")
            .Set("PELTO_DEVICE", device)
            .Set("PELTO_RESULT", Format("could not run %s: %s", words[0], reason));
        FReport(failed);
        return;
    }
    FLoop.Watch(child->End, [] {}); // its end wakes the loop, which reaps it
    FCommands.push_back(
        {*child, device, TimeoutSeconds, TClock::now() + std::chrono::seconds(TimeoutSeconds)});
}

void TDoneCommands::Reap() {
    const auto now = TClock::now();
    std::erase_if(FCommands, [&](TCommand& command) {
        std::string result;
        if (const std::optional<platform::TChildEnd> end = platform::ChildEnded(command.Child)) {
            if (end->Exited)
                result = end->Status == 0 ? "ok" : Format("exit %d", end->Status);
            else
                result = Format("signal %d", end->Status);
        } else if (now >= command.Deadline) {
            // A lamp that hangs must not keep a process per device forever.
            platform::KillChild(command.Child);
            result = Format("killed after %d s", command.TimeoutSeconds);
        } else {
            return false;
        }
        Release(command);
        TStationEvent event;
        event.Set("PELTO_EVENT", "done-command")
            .Set("PELTO_DEVICE", command.Device)
            .Set("PELTO_RESULT", result);
        FReport(event);
        return true;
    });
}

std::optional<TDoneCommands::TClock::time_point> TDoneCommands::NextLook() const {
    std::optional<TClock::time_point> next;
    const auto now = TClock::now();
    for (const TCommand& command : FCommands) {
        const TClock::time_point look = command.Child.End.Valid()
                                            ? command.Deadline
                                            : std::min(command.Deadline, now + LookStep);
        if (!next || look < *next)
            next = look;
    }
    return next;
}

void TDoneCommands::WaitAll() {
    for (Reap(); !FCommands.empty(); Reap())
        FLoop.RunOnce(MillisecondsUntil(NextLook()));
}

} // namespace pelto::cli
