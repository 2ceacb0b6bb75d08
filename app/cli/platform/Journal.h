#pragma once

#include <string>
#include <vector>

namespace pelto::platform {

// Whether the system's journal takes entries from this program (it runs under systemd: its
// output is a journal stream, or the journal's socket is there).
bool JournalListening();

// Sends one entry of "NAME=value" fields to the journal; nothing when it is not there.
void SendToJournal(std::vector<std::string> Fields);

} // namespace pelto::platform
