#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace pelto::cli {

// One thing the station did, as fields named PELTO_*: PELTO_EVENT, PELTO_DEVICE, PELTO_KIND,
// PELTO_VERSION, PELTO_UPDATE, PELTO_RESULT, PELTO_BYTES. Fields left empty are left out.
struct TStationEvent {
    std::vector<std::pair<std::string, std::string>> Fields;

    TStationEvent& Set(const std::string& Name, const std::string& Value);
    std::string Get(const std::string& Name) const;
};

// "PELTO_EVENT=found PELTO_DEVICE=\"/media/club card\" ...": one line, values with blanks,
// quotes or backslashes quoted; control characters never reach the line.
std::string FormatEventLine(const TStationEvent& Event);
// The fields of a line FormatEventLine wrote; false when it is not such a line.
bool ParseEventLine(const std::string& Line, TStationEvent& Event);

// Where the events go: standard output always, the journal too when the program runs under
// systemd (JOURNAL_STREAM set, or the journal's socket present) unless PELTO_JOURNAL=0.
class TEventSink {
  public:
    explicit TEventSink(std::FILE* Out);
    void Send(const TStationEvent& Event);
    bool ToJournal() const { return FJournal; }

  private:
    std::FILE* FOut;
    bool FJournal = false;
};

} // namespace pelto::cli
