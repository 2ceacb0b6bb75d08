/*
 * Keeps the last event of each device in memory and in a small text file, in the format of
 * FormatEventLine. Load fills the list, and Record changes it and then has Save write all of it
 * again. Record without an earlier Load would therefore replace the file with the new event alone.
 * PrintStationStatus only reads, through a state object of its own.
 */
#include "app/cli/StationState.h"

#include "app/cli/HistoryCommand.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/PrintableText.h"
#include "foundation/Utf8Path.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileSystem.h"
#include "update/history/DeviceHistory.h"

#include <cstdlib>
#include <fstream>

namespace pelto::cli {

std::string StationStateFolder() {
    // Only an absolute path is taken; a relative or empty one falls through to HOME, and then to
    // the empty result that makes Save fail.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/pelto-station";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/state/pelto-station";
    return {};
}

TStationState::TStationState(std::string Folder) : FFolder(std::move(Folder)) {}

std::string TStationState::FilePath() const {
    return FFolder + "/station.state";
}

void TStationState::Load() {
    FDevices.clear();
    std::ifstream in(PathFromUtf8(FilePath()));
    std::string line;
    while (std::getline(in, line)) {
        TStationEvent event;
        // PELTO_DEVICE is the key that Record matches on, so a line without it could not be
        // replaced later.
        if (ParseEventLine(line, event) && !event.Get("PELTO_DEVICE").empty())
            FDevices.push_back(event);
    }
}

bool TStationState::Record(const TStationEvent& Event) {
    const std::string device = Event.Get("PELTO_DEVICE");
    if (device.empty())
        return false;
    bool replaced = false;
    // The search goes on after a match, so if the file held several lines for one device, all of
    // them take the new event.
    for (TStationEvent& known : FDevices)
        if (known.Get("PELTO_DEVICE") == device) {
            known = Event;
            replaced = true;
        }
    if (!replaced)
        FDevices.push_back(Event);
    // False can also mean that only the writing failed; the event is then still in FDevices and
    // goes out with the next Save.
    return Save();
}

bool TStationState::Save() const {
    if (FFolder.empty() || !ForceDirectories(FFolder))
        return false;
    std::string text;
    for (const TStationEvent& event : FDevices)
        text += FormatEventLine(event) + '\n';
    const std::string temp = FilePath() + ".new";
    platform::TFile file;
    if (!file.Open(temp, platform::TFileAccess::Truncate))
        return false;
    // Synced before the rename, so that a crash cannot leave the final name on a file whose data
    // never reached the disk.
    const bool written = file.Write(text.data(), text.size()) == text.size() && file.Sync();
    file.Close();
    if (!written || !platform::RenameFile(temp, FilePath())) {
        platform::RemoveFile(temp);
        return false;
    }
    return true;
}

int PrintStationStatus(std::FILE* Out, std::FILE* Err) {
    TStationState state(StationStateFolder());
    state.Load();
    if (state.Devices().empty()) {
        std::fprintf(Err, "pelto-cli: the station has seen no device yet (%s)\n",
                     state.FilePath().c_str());
        return 1;
    }
    for (const TStationEvent& event : state.Devices()) {
        std::fprintf(Out, "%s\n", FormatEventLine(event).c_str());
        if (const auto last = LastRecordAt(event.Get("PELTO_DEVICE")))
            std::fprintf(Out, "  last update: %s\n", PrintableText(RecordLine(*last)).c_str());
    }
    return 0;
}

} // namespace pelto::cli
