/*
 * Turns the command line into a TCliOptions and builds the help text. Parsing is one pass from
 * left to right that stops at the first argument it cannot take, followed by checks of the options
 * against each other once all are known. What differs by system, such as whether a station can run
 * and parts of the help, comes from the platform constants. The help is written by hand, so a
 * change to the accepted options has to be made in both functions.
 */
#include "app/cli/Options.h"

#include "app/cli/DeviceReport.h"
#include "app/cli/platform/SystemNotes.h"
#include "device/drive/DriveIdentification.h"

#include <charconv>

namespace pelto::cli {
namespace {

// Words must match exactly, so "IGC" is refused. Kind is left unassigned on false, and the caller
// must not read it then.
bool RepairKindFromWord(const std::string& Word, TPeltoType& Kind) {
    if (Word == "regular")
        Kind = otRegular;
    else if (Word == "para3")
        Kind = otPara3;
    else if (Word == "igc")
        Kind = otIGC;
    else
        return false;
    return true;
}

} // namespace

bool ParseOptions(int argc, const char* const* argv, TCliOptions& Options, std::string& Error) {
    // Options left over from an earlier parse are dropped. After a failure the struct keeps what
    // was read before the error: "--once --bogus" returns false with Once set, so use Options only
    // when true is returned.
    Options = {};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // as an option. It is taken whatever it looks like: in "--name --once" the name is
        // "--once" and Once stays false.
        auto value = [&](std::string& Out) {
            if (i + 1 >= argc) {
                Error = arg + " needs a value";
                return false;
            }
            Out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            Options.Help = true;
        } else if (arg == "--once") {
            Options.Once = true;
        } else if (arg == "--update") {
            Options.Update = true;
        } else if (arg.starts_with("--update=")) {
            TUpdateType kind;
            // The prefix "--update=" has 9 characters, so "--update=maps" yields "maps". The kind
            // goes through a local, which keeps UpdateKind empty, meaning all kinds, unless a
            // known word was given.
            if (!KindFromWord(arg.substr(9), kind)) {
                Error = "unknown update kind '" + arg.substr(9) + "'";
                return false;
            }
            Options.Update = true;
            Options.UpdateKind = kind;
        } else if (arg == "--device") {
            if (!value(text))
                return false;
            // A place is named as the devices are: "0" is the device on ActiveSync, anything
            // else a folder, made absolute as the detection makes its folders.
            Options.Device = text == "0" ? text : DrivePlaceOfFolder(text);
            // An empty Device means that no device was chosen, so a folder that yields no place
            // must fail here; otherwise the run would go on as if --device had not been given.
            if (Options.Device.empty()) {
                Error = "--device '" + text + "' is no folder that can be named";
                return false;
            }
        } else if (arg == "--repair") {
            TPeltoType kind;
            if (!value(text))
                return false;
            if (!RepairKindFromWord(text, kind)) {
                Error = "unknown device kind '" + text + "' (regular, para3 or igc)";
                return false;
            }
            Options.RepairKind = kind;
        } else if (arg == "--identify") {
            if (!value(Options.IdentifyFile))
                return false;
        } else if (arg == "--report") {
            if (!value(Options.ReportEmail))
                return false;
        } else if (arg == "--name") {
            if (!value(Options.ReportName))
                return false;
        } else if (arg == "--message") {
            if (!value(Options.ReportMessageFile))
                return false;
        } else if (arg == "--verbose" || arg == "-v") {
            Options.Verbose = true;
        } else if (arg == "--no-download") {
            Options.AutoDownload = false;
        } else if (arg == "--update-self") {
            Options.UpdateSelf = true;
        } else if (arg == "--station") {
            Options.Station = true;
        } else if (arg == "--station-status") {
            Options.StationStatus = true;
        } else if (arg == "--done-command") {
            if (!value(Options.DoneCommand))
                return false;
        } else if (arg == "--interval") {
            if (!value(text))
                return false;
            int seconds = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), seconds);
            // The whole text has to be the number: "10s" parses as 10 but stops before the end,
            // and an empty text or one too big for an int sets error. With the range check this
            // also refuses 0 and negative values.
            if (error != std::errc() || end != text.data() + text.size() || seconds < 1 ||
                seconds > 86400) {
                Error = "--interval takes seconds from 1 to 86400";
                return false;
            }
            // The upper limit of 86400 gives 86400000 ms, well inside the int32_t of IntervalMs.
            Options.IntervalMs = seconds * 1000;
        } else {
            Error = "unknown argument '" + arg + "'";
            return false;
        }
    }
    // These checks wait for the end of the loop so that the order of options does not matter:
    // --name may come before --report. An empty value counts as not given, since the strings are
    // the only mark that an option was used.
    if (Options.ReportEmail.empty() &&
        (!Options.ReportName.empty() || !Options.ReportMessageFile.empty())) {
        Error = "--name and --message need --report";
        return false;
    }
    if ((Options.Station || Options.StationStatus) && !platform::StationSupported) {
        Error = "the club's update station runs on Linux only (Windows mounts media itself: "
                "plug the Pelto in and run pelto-cli --once --update)";
        return false;
    }
    // --station-status does not satisfy this, as it only prints and finishes no device.
    if (!Options.DoneCommand.empty() && !Options.Station) {
        Error = "--done-command needs --station";
        return false;
    }
    // Tested before the rule for --repair below, so "--station --repair igc" is told that the two
    // do not go together, not that --device is lacking, which would lead to a second error.
    if (Options.Station && (Options.Once || Options.RepairKind || !Options.Device.empty())) {
        Error = "--station updates every device until stopped: no --once, --device or --repair";
        return false;
    }
    if (Options.RepairKind && Options.Device.empty()) {
        Error = "--repair needs --device";
        return false;
    }
    return true;
}

std::string UsageText() {
    // Platform texts are joined in without a line break of their own, so UpdateSelfUsage and
    // StationUsage must end in a newline unless empty. Exit statuses are listed by precedence, not
    // by number: 5 stands before 4 because it wins when both apply. Keep that order when adding
    // one.
    return "Usage: pelto-cli [OPTIONS]\n"
           "\n"
           "Watches for Pelto flight computers (removable drives, the folders named in\n"
           "PELTO_DRIVES, a device on ActiveSync), prints each device found or gone with its\n"
           "kind, version and the state of its four updates (software, airspace, flarm, maps),\n"
           "and shows the progress of downloads and copies. Runs until interrupted.\n" +
           std::string(platform::DrivesUsage) +
           "\n"
           "Options:\n"
           "  --once               one pass, then the updates asked for, then exit\n"
           "  --update[=KIND]      start the available updates of each device found: all,\n"
           "                       or one KIND (software, airspace, flarm, maps)\n"
           "  --device PLACE       update only the device at PLACE (its mount point or\n"
           "                       folder, or 0 for the device on ActiveSync; ./0 is the\n"
           "                       folder 0); the exit status of --once\n"
           "                       then speaks of that device alone\n"
           "  --repair KIND        write the placeholder software of KIND (regular, para3,\n"
           "                       igc) onto the device at --device PLACE, then update it\n"
           "  --no-download        do not download software installers by themselves\n" +
           std::string(platform::UpdateSelfUsage) +
           "  --interval SECONDS   time between two looks for devices (default 600)\n" +
           platform::StationUsage +
           "  --identify FILE      print the version resource of the executable FILE and\n"
           "                       the device kind and version read from it; exit status\n"
           "                       0 when identified, 1 when not\n"
           "  --report EMAIL       mail a problem report to the vendor's support from the\n"
           "                       address EMAIL, as the window's Help does, and exit:\n"
           "    --name NAME        the sender's name\n"
           "    --message FILE     the description (at most 64 KiB), from FILE (- for\n"
           "                       standard input)\n"
           "                       exit status 0 sent, 1 not sent (the log says why),\n"
           "                       2 EMAIL or NAME cannot go into a mail, 6 problem\n"
           "                       reports are not set up (Report.conf, see README)\n"
           "  -v, --verbose        also write the lines of the log to standard error\n"
           "  -h, --help           this text\n"
           "\n"
           "Exit status with --once (the first that applies):\n"
           "  1  an update, the repair or the detection failed\n"
           "  2  the command line was not understood\n"
           "  3  no device found\n"
           "  5  could not check: an update of a device found could not be checked (the\n"
           "     vendor's server or the device could not be read); its row says so\n"
           "  4  updates available and not applied\n"
           "  7  a newer Pelto Updater is published and was not installed\n"
           "  0  done: nothing left, or every update succeeded\n"
           "\n" +
           platform::FoldersUsage;
}

} // namespace pelto::cli
