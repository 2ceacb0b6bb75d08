/*
 * Sorts the entries of the old single folder into the state, config and cache folders.
 * MoveOldAppDataLayout picks the target by name and kind, and Move renames the entry, copies it
 * across file systems or merges two folders by calling itself. Outcomes are gathered as notes and
 * logged at the end.
 */
#include "foundation/AppFolderMove.h"

#include "foundation/AppFolder.h"
#include "foundation/Log.h"
#include "foundation/Utf8Path.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pelto {
namespace {

// The plain comparison also settles paths that do not exist, for which equivalent() reports an
// error and false.
bool SameFolder(const fs::path& A, const fs::path& B) {
    std::error_code error;
    return A == B || fs::equivalent(A, B, error);
}

// Looks at the entry itself, so a link whose target is gone still counts as occupying its place.
bool Exists(const fs::path& Path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(Path, error));
}

// False for a link to a folder: such a link is moved as a link and not merged through.
bool IsRealFolder(const fs::path& Path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(Path, error));
}

// Collects the paths before the caller moves them, so that no folder is changed while it is being
// iterated. A folder that cannot be read gives an empty list.
std::vector<fs::path> Entries(const fs::path& Folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    return entries;
}

// Another file system: a copy, then the source goes; a copy that fails leaves no half.
bool CopyAcross(const fs::path& Source, const fs::path& Destination, std::error_code& Error) {
    fs::copy(Source, Destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
             Error);
    std::error_code ignored;
    if (Error) {
        fs::remove_all(Destination, ignored);
        return false;
    }
    fs::remove_all(Source, Error);
    return !Error;
}

void Move(const fs::path& Source, const fs::path& Destination, std::vector<std::string>& Notes) {
    std::error_code error;
    // Checked first because a rename may silently replace an existing file.
    if (!Exists(Destination)) {
        fs::create_directories(Destination.parent_path(), error);
        if (!error)
            fs::rename(Source, Destination, error);
        // CopyAcross overwrites error with its own result, so a failed copy is noted with the
        // copy's reason.
        if (error == std::errc::cross_device_link && CopyAcross(Source, Destination, error))
            error.clear();
        Notes.push_back(error
                            ? "Not moved: " + Utf8FromPath(Source) + ": " + error.message()
                            : "Moved " + Utf8FromPath(Source) + " to " + Utf8FromPath(Destination));
        return;
    }
    // With a.log in the source and b.log in the destination, a.log moves in beside b.log. If both
    // hold a.log, the source keeps its own and a note says so.
    if (IsRealFolder(Source) && IsRealFolder(Destination)) {
        for (const fs::path& entry : Entries(Source))
            Move(entry, Destination / entry.filename(), Notes);
        fs::remove(Source, error); // only once it is empty
        return;
    }
    Notes.push_back("Not moved: " + Utf8FromPath(Source) + ": " + Utf8FromPath(Destination) +
                    " is already there");
}

} // namespace

void MoveOldAppDataLayout() {
    const fs::path old = PathFromUtf8(GetAppDataFolder());
    if (!IsRealFolder(old))
        return;
    std::vector<std::string> notes;
    for (const fs::path& entry : Entries(old)) {
        const std::string name = Utf8FromPath(entry.filename());
        fs::path folder;
        // Logs must be tested before the general folder case below, which would send it to the
        // cache folder. A folder named x.conf is no settings file and does go to the cache.
        if (name == "Logs" && IsRealFolder(entry))
            folder = PathFromUtf8(GetStateFolder());
        else if (name == "Settings.xml" || (entry.extension() == ".conf" && !IsRealFolder(entry)))
            folder = PathFromUtf8(GetConfigFolder());
        else if (IsRealFolder(entry))
            folder = PathFromUtf8(GetCacheFolder());
        else
            continue;
        // A target can be the old folder itself, depending on how the user's folders are set; its
        // entries are then in place already.
        if (!SameFolder(old, folder))
            Move(entry, folder / entry.filename(), notes);
    }
    // Only now: the log itself may have been among the moved.
    for (const std::string& note : notes)
        WriteLog("Folder layout: " + note);
}

} // namespace pelto
