/*
 * Turns device paths into local paths under a root folder, and lists and filters folders for
 * searches. MapDevicePath cuts the path into components, compares the first with the flash
 * folder's name, then descends one component at a time, refusing unfit names and taking over the
 * letter case of entries that exist. For a search, CeFindAllFiles splits off the mask, maps the
 * folder part, lists it and keeps the names the mask matches. No state is kept between calls, so
 * each one sees the disk as it is then.
 */
#include "DeviceFolder.h"

#include "foundation/Utf8Path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace pelto::rapiemu {
namespace fs = std::filesystem;
namespace {

constexpr const char* FlashName = "ResidentFlash";

// Compares byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which the bytes of UTF-8 letters can be as plain char.
bool SameIgnoringCase(const std::string& A, const std::string& B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](unsigned char a, unsigned char b) {
               return std::tolower(a) == std::tolower(b);
           });
}

// A backslash needs no check, since SplitComponents cuts there. The slash is refused because it
// would add a level to the local path, and the empty name because a doubled backslash yields one.
bool IsValidName(const std::string& Name) {
    if (Name.empty() || Name == "." || Name == "..")
        return false;
    return std::none_of(Name.begin(), Name.end(), [](unsigned char c) {
        return c < 0x20 ||
               std::string_view("<>:\"/|?*").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

// "\ResidentFlash\a\" gives "ResidentFlash", "a" and an empty last part, which is dropped; "\"
// alone gives an empty list, by which MapDevicePath knows the device root.
std::vector<std::string> SplitComponents(const std::string& Path) {
    std::vector<std::string> parts;
    size_t start = 1; // after the leading backslash
    while (start <= Path.size()) {
        const size_t end = std::min(Path.find('\\', start), Path.size());
        parts.push_back(Path.substr(start, end - start));
        start = end + 1;
    }
    // One trailing backslash names the same folder.
    if (!parts.empty() && parts.back().empty())
        parts.pop_back();
    return parts;
}

// The existing entry of Folder whose name equals Name ignoring case, else Name itself.
std::string ResolveComponent(const fs::path& Folder, const std::string& Name) {
    std::error_code error;
    // A folder that is missing or unreadable ends the loop at once and Name is kept, so a path to
    // something not yet created still maps.
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error))
        if (const std::string entry = Utf8FromPath(it->path().filename());
            SameIgnoringCase(entry, Name))
            return entry;
    return Name;
}

bool MatchFrom(const char* Name, const char* Mask) {
    for (; *Mask; ++Mask, ++Name) {
        if (*Mask == '*') {
            for (const char* rest = Name;; ++rest) {
                // The star first takes nothing, then one byte more each time. "*.txt" on "a.txt"
                // fails at 'a' and matches from ".txt". The end of Name is tried too, so "a*"
                // matches "a".
                if (MatchFrom(rest, Mask + 1))
                    return true;
                if (!*rest)
                    return false;
            }
        }
        if (!*Name)
            return false;
        if (*Mask != '?' && std::tolower(static_cast<unsigned char>(*Mask)) !=
                                std::tolower(static_cast<unsigned char>(*Name)))
            return false;
    }
    return *Name == '\0';
}

} // namespace

TDeviceLocation MapDevicePath(const std::string& Root, const std::string& DevicePath) {
    TDeviceLocation location;
    if (Root.empty() || DevicePath.empty() || DevicePath.front() != '\\')
        return location;
    const std::vector<std::string> parts = SplitComponents(DevicePath);
    if (parts.empty()) {
        location.Valid = location.DeviceRoot = true;
        return location;
    }
    if (!SameIgnoringCase(parts.front(), FlashName))
        return location;
    fs::path local = PathFromUtf8(Root);
    for (size_t i = 1; i < parts.size(); ++i) {
        if (!IsValidName(parts[i]))
            return location;
        // Each component is looked up in the folder resolved so far, so the order from the root
        // down matters.
        local /= PathFromUtf8(ResolveComponent(local, parts[i]));
    }
    location.Valid = true;
    location.Local = Utf8FromPath(local);
    return location;
}

bool SplitMask(const std::string& DevicePath, std::string& Folder, std::string& Mask) {
    const size_t slash = DevicePath.rfind('\\');
    if (slash == std::string::npos)
        return false;
    // The folder keeps its backslash: "\*" gives "\" and "*". Without it the folder would be
    // empty, which MapDevicePath refuses.
    Folder = DevicePath.substr(0, slash + 1);
    Mask = DevicePath.substr(slash + 1);
    return !Mask.empty();
}

bool MatchesMask(const std::string& Name, const std::string& Mask) {
    if (Mask == "*.*")
        return true;
    // Bounded: a mask with many stars is not worth the backtracking.
    if (std::count(Mask.begin(), Mask.end(), '*') > 8)
        return false;
    return MatchFrom(Name.c_str(), Mask.c_str());
}

bool ListFolder(const std::string& Local, std::vector<TFolderEntry>& Entries) {
    std::error_code error;
    const fs::path folder = PathFromUtf8(Local);
    if (!fs::is_directory(folder, error))
        return false;
    Entries.clear();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        TFolderEntry entry;
        entry.Name = Utf8FromPath(it->path().filename());
        entry.Directory = it->is_directory(error);
        entry.Size = entry.Directory ? 0 : it->file_size(error);
        Entries.push_back(entry);
    }
    // The directory iterator gives no particular order; sorting by bytes makes listings
    // repeatable, with "B" before "a".
    std::sort(Entries.begin(), Entries.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return a.Name < b.Name; });
    return true;
}

} // namespace pelto::rapiemu
