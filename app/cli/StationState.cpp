/*
 * Keeps the last event of each device in a list and mirrors that list to a text file. Record
 * replaces or appends the event for a PELTO_DEVICE and then has Save write the whole list again;
 * Load fills the list from the file, and PrintStationStatus loads and prints it. Since Save writes
 * just what the list holds, Load has to come before the first Record if the devices of an earlier
 * run are to be kept.
 */
#include "app/cli/StationState.h"

#include "foundation/FileUtils.h"
#include "foundation/Format.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace pelto::cli {

std::string StationStateFolder() {
    // A relative path is passed over here and for HOME, so the folder never depends on the current
    // directory.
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
    std::ifstream in(FilePath());
    std::string line;
    while (std::getline(in, line)) {
        TStationEvent event;
        if (ParseEventLine(line, event) && !event.Get("PELTO_DEVICE").empty())
            FDevices.push_back(event);
    }
}

bool TStationState::Record(const TStationEvent& Event) {
    const std::string device = Event.Get("PELTO_DEVICE");
    if (device.empty())
        return false;
    bool replaced = false;
    // Replacing in place keeps the devices in the order in which they were first seen.
    for (TStationEvent& known : FDevices)
        if (known.Get("PELTO_DEVICE") == device) {
            known = Event;
            replaced = true;
        }
    if (!replaced)
        FDevices.push_back(Event);
    return Save();
}

bool TStationState::Save() const {
    if (FFolder.empty() || !ForceDirectories(FFolder))
        return false;
    std::string text;
    for (const TStationEvent& event : FDevices)
        text += FormatEventLine(event) + '\n';
    // The new file lies in the same folder as the old one, because rename replaces a file in one
    // step only within one file system.
    const std::string temp = FilePath() + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    // write may take fewer bytes than it was given, so the loop goes on from where the last call
    // ended.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // The data is forced to disk before the rename; otherwise a power cut could leave the final
    // name on a file whose contents never arrived.
    const bool written = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), FilePath().c_str()) != 0) {
        ::unlink(temp.c_str());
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
    for (const TStationEvent& event : state.Devices())
        std::fprintf(Out, "%s\n", FormatEventLine(event).c_str());
    return 0;
}

} // namespace pelto::cli
