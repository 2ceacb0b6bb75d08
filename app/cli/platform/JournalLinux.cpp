/*
 * Finds the systemd journal by its environment variable or its socket, and hands it entries
 * through sd-journal.
 */
#include "app/cli/platform/Journal.h"

#include <cstdlib>
#include <sys/uio.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace pelto::platform {

bool JournalListening() {
    return std::getenv("JOURNAL_STREAM") != nullptr ||
           ::access("/run/systemd/journal/socket", F_OK) == 0;
}

void SendToJournal(std::vector<std::string> Fields) {
    // The vectors point into Fields, which stays alive until the send returns.
    std::vector<iovec> vectors;
    for (std::string& field : Fields)
        vectors.push_back({field.data(), field.size()});
    sd_journal_sendv(vectors.data(), static_cast<int>(vectors.size()));
}

} // namespace pelto::platform
