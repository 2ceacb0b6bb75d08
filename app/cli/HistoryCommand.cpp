/*
 * Lists the recorded updates of devices and puts back files that an update replaced, each command
 * returning the exit status. The history is read first, then written as device, update and file
 * lines. A restore copies on a worker thread while the caller keeps turning the event loop,
 * through which the final status comes back.
 */
#include "app/cli/HistoryCommand.h"

#include "app/cli/DeviceReport.h"
#include "device/drive/DriveIdentification.h"
#include "foundation/Format.h"
#include "foundation/PrintableText.h"
#include "update/history/DeviceHistory.h"
#include "update/history/DeviceKey.h"
#include "update/history/RestoreKeptSet.h"

#include <atomic>
#include <optional>
#include <thread>

namespace pelto::cli {
namespace {

void PrintLine(std::FILE* Out, const std::string& Line) {
    // Names come from devices: a line break or an escape of theirs is no line of ours.
    std::fprintf(Out, "%s\n", PrintableText(Line).c_str());
}

void PrintFiles(std::FILE* Out, const char* Word, const std::vector<TRecordedFile>& Files) {
    for (const TRecordedFile& file : Files)
        PrintLine(Out, Format("    %s %s (%d bytes, sha256 %s)", Word, file.Path, file.Size,
                              file.Sha256));
}

} // namespace

std::string RecordLine(const TUpdateRecord& Record) {
    std::string line = Format("%s %s %s: %s", Record.Time, KindWord(Record.Kind),
                              Record.Restore ? "restore" : "update", Record.Outcome);
    if (!Record.Kept.empty())
        line += Format("; kept: %s", Record.Kept);
    return line;
}

int PrintHistory(const TCliOptions& Options, std::FILE* Out, std::FILE* Err) {
    std::vector<TDeviceHistory> histories;
    // A single device without records is not added to the list, so it ends in the same empty check
    // as a history with no devices.
    if (Options.Device.empty())
        histories = ReadAllHistories();
    else if (TDeviceHistory one = ReadHistory(DeviceKeyOf(Options.Device)); !one.Records.empty())
        histories.push_back(std::move(one));
    if (histories.empty()) {
        PrintLine(Err, Options.Device.empty()
                           ? std::string("pelto-cli: no update of any device is recorded")
                           : Format("pelto-cli: no update is recorded of the device at %s",
                                    Options.Device));
        return 1;
    }
    for (const TDeviceHistory& history : histories) {
        PrintLine(Out, Format("%s (last at %s)", history.Key, history.Place));
        for (const TUpdateRecord& record : history.Records) {
            PrintLine(Out, "  " + RecordLine(record));
            PrintFiles(Out, "replaced", record.Replaced);
            PrintFiles(Out, "installed", record.Installed);
        }
    }
    return 0;
}

int RunRestore(const TCliOptions& Options, TEventLoop& Loop, std::FILE* Out, std::FILE* Err) {
    const std::string& place = Options.Device;
    const std::string kind = KindWord(*Options.RestoreKind);
    // "0" stands for the device on ActiveSync, so it is refused before HoldsPelto could take "0/"
    // for a relative folder.
    if (place == "0" || !HoldsPelto(place + "/")) {
        PrintLine(Err, Format("pelto-cli: no Pelto at %s to restore", place));
        return esNoDevice;
    }
    std::atomic<bool> stop{false};
    std::optional<TStatus> outcome;
    // No percentage divides to -1, so a first report of 0 is printed. Later 29 followed by 30
    // prints 30%, and 31 to 39 print nothing.
    int shown = -1;
    const TOnProgressEvent progress = [&](TObject*, uint8_t Percent, double, double) {
        // Runs on this thread (the copy hands it over): ten steps, as an update shows them.
        if (Percent / 10 != shown) {
            shown = Percent / 10;
            PrintLine(Out, Format("  %s %s: restoring %d%%", place, kind, Percent));
            std::fflush(Out);
        }
    };
    // The worker uses locals of this function by reference, so it must be joined before they go
    // away. It posts its result instead of writing outcome itself, which the loop below reads
    // without a lock.
    std::thread worker([&] {
        TStatus result =
            RestoreKeptSet(place, *Options.RestoreKind, progress, [&] { return stop.load(); });
        Loop.Post([&outcome, result] { outcome = result; });
    });
    // A false RunOnce only raises the stop flag. The loop still waits for the worker's status,
    // because outcome is dereferenced below and must hold a value by then.
    while (!outcome)
        if (!Loop.RunOnce(-1))
            stop = true;
    worker.join();
    if (*outcome) {
        PrintLine(Out, Format("%s %s: restored", place, kind));
        return esDone;
    }
    PrintLine(Err, Format("pelto-cli: %s %s not restored: %s", place, kind, outcome->Reason()));
    return outcome->Code() == EFailure::NotFound ? esNothingKept : esFailed;
}

} // namespace pelto::cli
