#pragma once

#include "foundation/PeltoInfo.h"
#include "foundation/PeltoTypes.h"

#include <string>

namespace pelto::cli {

// "up to date", "available", "downloading" ...: how the program names a state.
std::string StateText(TUpdateState State);
// The state of a row as StateText names it, or "could not check".
std::string RowText(const TPeltoInfo& Dev, TUpdateType UpdateType);
// "software", "airspace", "flarm", "maps" (the words the options take), "repair", "program".
std::string KindWord(TUpdateType UpdateType);
// The update kind a word of the options names; false when it names none of the four.
bool KindFromWord(const std::string& Word, TUpdateType& UpdateType);

// "Pelto 3 at /media/anna/PELTO, version 6.02".
std::string DeviceLine(const TPeltoInfo& Dev);
// "software: available (6.12), airspace: up to date, flarm: available, maps: up to date";
// the FlarmNet update does not exist for a Pelto 3.
std::string StatesLine(const TPeltoInfo& Dev);

// "[##########----------]  50%  1.2 MB/s  0:12 left" for a download, without rate and time
// when they are unknown (a copy onto the device).
std::string ProgressBar(const TUpdProgress& Progress, int Width = 20);
// "1.2 MB/s", "512 B/s".
std::string RateText(double BytesPerSecond);
// "0:12", "1:02:03"; TimeLeft in days; empty when not known.
std::string TimeLeftText(double TimeLeft);

} // namespace pelto::cli
