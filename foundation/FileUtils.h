#pragma once

#include "foundation/Result.h"
#include "foundation/platform/File.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// Joins a device-relative path (either separator, one leading separator dropped) to a drive.
// A one-character drive is a letter and gets ":\"; a longer drive is a root such as a mount
// point, joined with '/'. An empty drive gives the path alone.
std::string DrivePath(std::string_view Path, std::string_view Drive);

// Full paths of the entries of Folder whose names match Mask ("*.cit", "*.*"), ignoring
// case as Windows masks do; sub-folders included. Empty when the folder does not exist.
std::vector<std::string> ListFiles(const std::string& Folder, const std::string& Mask);

// Size in bytes, or -1 when the file cannot be examined.
int64_t FileSizeOf(const std::string& FileName);

// Copies a file's content; fails when Destination exists. Leaves no partial destination
// behind. The new file gets the usual permissions, not the source's: FAT and exFAT media
// refuse a change of them.
[[nodiscard]] bool CopyFilePlain(const std::string& Source, const std::string& Destination);

// The same into Destination opened with Access: CreateNew as above, or TruncateNoLink for a
// file that the caller made and holds. A failed copy removes the destination it opened. The
// source's failures are LocalFile; the destination's DeviceFull when its volume has no room
// left, DeviceWrite otherwise (what needs the difference writes to a device).
TStatus CopyFileInto(const std::string& Source, const std::string& Destination,
                     platform::TFileAccess Access);

// Resolves RelativePath (either separator) below Root, matching each component without
// regard to case, as on a FAT medium. Gives the existing path, or the path as written
// (joined to Root) when no such entry exists.
std::string ResolvePathNoCase(const std::string& Root, std::string_view RelativePath);

// The first existing entry of Path below Root (Path begins with Root) that is a symbolic
// link, Path itself included; empty when there is none.
std::string FindLinkBelow(const std::string& Root, const std::string& Path);

// Whether FileName is a regular file itself, not a link to one.
bool IsPlainFile(const std::string& FileName);

// Whether ResolvePathNoCase finds an existing regular file.
bool FileExistsNoCase(const std::string& Root, std::string_view RelativePath);

bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Folder);

// Creates Folder with every missing parent; true when it exists afterwards.
[[nodiscard]] bool ForceDirectories(const std::string& Folder);

} // namespace pelto
