#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelto::platform {

// The file system's answers the portable file helpers build on. Paths are UTF-8.

enum class TEntryKind {
    Missing, // nothing there, or it cannot be examined
    File,    // a regular file
    Folder,
    Link,  // a symbolic link, only when links are not followed
    Other, // a FIFO, a device node, a socket...
};

struct TEntryInfo {
    TEntryKind Kind = TEntryKind::Missing;
    int64_t Size = -1; // in bytes; -1 when Missing
};

// What stands at Path, through a link at its end when FollowLink is set.
TEntryInfo EntryAt(const std::string& Path, bool FollowLink);

// The names in Folder, "." and ".." left out, in the order the file system gives them.
// False when the folder cannot be read.
bool EntryNames(const std::string& Folder, std::vector<std::string>& Names);

// Whether Name matches the shell-style Mask ("*.cit"), ignoring case.
bool MaskMatchesNoCase(const std::string& Mask, const std::string& Name);

// Creates one folder (not its parents) with the given permissions (on Windows it takes the
// protection its parent passes on); false when it could not be made, also when it exists
// already.
[[nodiscard]] bool MakeFolder(const std::string& Folder, unsigned Mode);

// Removes the file (or the link) at Path; false when nothing was removed.
bool RemoveFile(const std::string& Path);

// Renames From to To, replacing a file at To in one step.
[[nodiscard]] bool RenameFile(const std::string& From, const std::string& To);

// Gives the file at Existing a second name, NewName, which must not exist yet (a hard link).
// False where the file system has no such links or the two lie on different ones.
[[nodiscard]] bool LinkFile(const std::string& Existing, const std::string& NewName);

// Whether users other than the owner may read the file at Path; also true when it cannot
// be examined. On Windows: whether its access list lets anyone read it but the owner, the
// user, the system and the administrators (who may read anything anyway, as root may).
bool OthersMayRead(const std::string& Path);

} // namespace pelto::platform
