/*
 * Mounts a failing file system over a backing folder and reads back its journal of changes. The
 * journal lies in a temporary folder of its own, outside the mount.
 */
#include "tests/support/CutDrive.h"

#include <fstream>

namespace pelto::test {
namespace {

std::string JournalIn(const TempFolder& Folder) {
    return Folder.Path() + "/journal";
}

} // namespace

// FJournalFolder is declared before FMount, so its path is ready when the script's arguments are
// built.
CutDrive::CutDrive(const std::string& Backing, long CutAfter)
    : FMount("cut_fs.py", Path(),
             {Backing, Path(), JournalIn(FJournalFolder), std::to_string(CutAfter)}) {}

std::string CutDrive::SkipReason() const {
    return "a drive that loses its power needs /dev/fuse and python3-fusepy";
}

std::vector<std::string> CutDrive::Journal() const {
    std::vector<std::string> lines;
    std::ifstream journal(JournalIn(FJournalFolder));
    for (std::string line; std::getline(journal, line);)
        lines.push_back(line);
    return lines;
}

} // namespace pelto::test
