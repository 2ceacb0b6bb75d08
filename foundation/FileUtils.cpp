#include "foundation/FileUtils.h"

#include "foundation/AsciiCase.h"
#include "foundation/Utf8Path.h"
#include "foundation/platform/FileSystem.h"

#include <filesystem>

namespace pelto {
namespace fs = std::filesystem;
using platform::EntryAt;
using platform::TEntryKind;

namespace {

std::string WithForwardSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// Empty parts are dropped, so "\a//b/" gives "a" and "b".
std::vector<std::string> SplitComponents(std::string_view relative) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : relative) {
        if (c == '/' || c == '\\') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

// The name of the entry in Folder equal to Name ignoring case; exact matches win.
std::string FindEntryNoCase(const std::string& folder, const std::string& name) {
    if (EntryAt(folder + "/" + name, false).Kind != TEntryKind::Missing)
        return name;
    std::vector<std::string> names;
    platform::EntryNames(folder.empty() ? "/" : folder, names);
    for (const std::string& entry : names)
        if (SameTextAscii(entry, name))
            return entry;
    return {};
}

} // namespace

std::string DrivePath(std::string_view Path, std::string_view Drive) {
    if (!Path.empty() && (Path.front() == '\\' || Path.front() == '/'))
        Path.remove_prefix(1);
    if (Drive.size() == 1) {
        std::string result(Drive);
        result += ":\\";
        result += Path;
        return result;
    }
    // A letter's root ("E:\") ends in its separator; any other root is a local path, where a
    // backslash at the end is its name's own (a card labelled "P7\").
    const bool letterRoot = Drive.size() == 3 && Drive[1] == ':' && Drive[2] == '\\';
    std::string result(Drive);
    if (!result.empty() && result.back() != '/' && !letterRoot)
        result += '/';
    result += WithForwardSlashes(Path);
    return result;
}

std::vector<std::string> ListFiles(const std::string& Folder, const std::string& Mask) {
    std::vector<std::string> result;
    std::string prefix = Folder;
#if defined(_WIN32)
    // A folder written with backslashes (a drive's root E:\ or its folder E:\Radar, as
    // drives are named) gets its entries joined the same way: the writes into a folder
    // compare what is listed there with the names they write.
    const size_t last = prefix.find_last_of("/\\");
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\')
        prefix += last != std::string::npos && prefix[last] == '\\' ? '\\' : '/';
#else
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
#endif
    // Windows treats "*.*" as every name, also those without a dot.
    const std::string pattern = Mask == "*.*" ? "*" : Mask;
    std::vector<std::string> names;
    platform::EntryNames(Folder, names);
    for (const std::string& name : names)
        if (platform::MaskMatchesNoCase(pattern, name))
            result.push_back(prefix + name);
    return result;
}

int64_t FileSizeOf(const std::string& FileName) {
    return EntryAt(FileName, true).Size;
}

bool CopyFilePlain(const std::string& Source, const std::string& Destination) {
    return EntryAt(Source, true).Kind == TEntryKind::File &&
           platform::CopyToNewFile(Source, Destination);
}

// Replaces each component by the name found on disk. From the first one missing, the rest is
// appended as given: if only "Maps" exists below "/m", "maps/New/a.txt" becomes
// "/m/Maps/New/a.txt".
std::string ResolvePathNoCase(const std::string& Root, std::string_view RelativePath) {
    std::string path = Root;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    bool exists = true;
    for (const std::string& part : SplitComponents(RelativePath)) {
        std::string name = exists ? FindEntryNoCase(path, part) : std::string();
        if (name.empty()) {
            exists = false;
            name = part;
        }
        // The root already ends in a slash, so none is added there.
        path += (path == "/" ? "" : "/") + name;
    }
    return path;
}

std::string FindLinkBelow(const std::string& Root, const std::string& Path) {
    size_t start = Root.size();
    while (start > 1 && Root[start - 1] == '/')
        --start;
    if (Path.compare(0, start, Root, 0, start) != 0)
        return {};
    for (size_t end = Path.find('/', start + 1);; end = Path.find('/', end + 1)) {
        const std::string prefix = Path.substr(0, end);
        if (prefix.size() > start) {
            const TEntryKind kind = EntryAt(prefix, false).Kind;
            if (kind == TEntryKind::Missing)
                return {};
            if (kind == TEntryKind::Link)
                return prefix;
        }
        if (end == std::string::npos)
            return {};
    }
}

bool IsPlainFile(const std::string& FileName) {
    return EntryAt(FileName, false).Kind == TEntryKind::File;
}

bool FileExistsNoCase(const std::string& Root, std::string_view RelativePath) {
    return FileExists(ResolvePathNoCase(Root, RelativePath));
}

bool FileExists(const std::string& FileName) {
    return EntryAt(FileName, true).Kind == TEntryKind::File;
}

bool DirectoryExists(const std::string& Folder) {
    return EntryAt(Folder, true).Kind == TEntryKind::Folder;
}

bool ForceDirectories(const std::string& Folder) {
    std::error_code ec;
    fs::create_directories(PathFromUtf8(Folder), ec);
    return DirectoryExists(Folder);
}

} // namespace pelto
