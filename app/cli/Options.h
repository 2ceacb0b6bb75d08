#pragma once

#include "foundation/PeltoTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pelto::cli {

struct TCliOptions {
    bool Help = false;
    // Report the version resource of this executable and exit.
    std::string IdentifyFile;
    // One pass, then the updates it asked for, then exit with a status.
    bool Once = false;
    // Start the updates of the devices found: all four kinds, or only UpdateKind.
    bool Update = false;
    std::optional<TUpdateType> UpdateKind;
    // Only the device at this place (a mount point, or "0" for ActiveSync) is updated, and
    // the exit status of --once speaks of it alone.
    std::string Device;
    // Repair the device at Device, writing the placeholder of RepairKind.
    std::optional<TPeltoType> RepairKind;
    bool AutoDownload = true;
    // When a newer version of this program is published, ask the package manager to
    // install it; without, it is only reported.
    bool UpdateSelf = false;
    // Mail a problem report from this address, with a name and the text of a file ("-":
    // standard input), and exit.
    std::string ReportEmail;
    std::string ReportName;
    std::string ReportMessageFile;
    // The log's lines also go to standard error.
    bool Verbose = false;
    int32_t IntervalMs = 600000;
    // Run as the update station; or print what the station did last, and exit.
    bool Station = false;
    bool StationStatus = false;
    // Print the history of the updates of each device (or the one at Device), and exit.
    bool History = false;
    // Put back what the last update of this kind replaced on the device at Device, and exit.
    std::optional<TUpdateType> RestoreKind;
    // Run when the station is done with a device: program and arguments split at blanks,
    // no shell; the event's fields in the environment.
    std::string DoneCommand;
};

// Exit statuses of a run with --once, for scripts.
enum TExitStatus : int {
    esDone = 0,           // devices found; nothing left to do, or every update succeeded
    esFailed = 1,         // an update or the repair failed, or detection stopped on an error
    esUsage = 2,          // the command line was not understood
    esNoDevice = 3,       // no Pelto device found
    esUpdatesPending = 4, // devices found with updates available that were not applied
    esNotChecked = 5,     // a device's update could not be checked (server or device failed)
    esNothingKept = 6,    // --restore: nothing of that kind is kept for the device
    esNewerProgram = 7,   // a newer version of this program is published and not installed
};

// False with a message in Error when the command line is not understood.
bool ParseOptions(int argc, const char* const* argv, TCliOptions& Options, std::string& Error);
std::string UsageText();

} // namespace pelto::cli
