#pragma once

#include "app/cli/StationEvent.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pelto::cli {

// The station's own folder for what it did: $XDG_STATE_HOME/pelto-station, or
// ~/.local/state/pelto-station; empty when neither can be told.
std::string StationStateFolder();

// What the station did last to each device it has seen, one event line per device, in the
// file "station.state" of the state folder. The file is replaced whole (a new file renamed
// into place), so a reader never sees half of it.
class TStationState {
  public:
    explicit TStationState(std::string Folder);
    // Reads what an earlier run left; lines that are not event lines are dropped.
    void Load();
    // Keeps Event as the last word on its device and writes the file.
    bool Record(const TStationEvent& Event);
    const std::vector<TStationEvent>& Devices() const { return FDevices; }
    std::string FilePath() const;

  private:
    bool Save() const;

    std::string FFolder;
    std::vector<TStationEvent> FDevices;
};

// pelto-cli --station-status: one line per device seen; 0, or 1 when nothing is known.
int PrintStationStatus(std::FILE* Out, std::FILE* Err);

} // namespace pelto::cli
