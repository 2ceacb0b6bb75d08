#include "foundation/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto {
namespace fs = std::filesystem;

namespace {

std::string WithForwardSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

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
    struct stat st {};
    if (::lstat((folder + "/" + name).c_str(), &st) == 0)
        return name;
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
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
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    // Windows treats "*.*" as every name, also those without a dot.
    const std::string pattern = Mask == "*.*" ? "*" : Mask;
    DIR* dir = ::opendir(Folder.c_str());
    if (!dir)
        return result;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            result.push_back(prefix + name);
    }
    ::closedir(dir);
    return result;
}

int64_t FileSizeOf(const std::string& FileName) {
    struct stat st {};
    if (FileName.empty() || ::stat(FileName.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool CopyFilePlain(const std::string& Source, const std::string& Destination) {
    std::error_code ec;
    if (!fs::is_regular_file(Source, ec))
        return false;
    const int source = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    // A destination that existed before is never touched.
    const int destination =
        ::open(Destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (destination < 0) {
        ::close(source);
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (ssize_t got; ok && (got = ::read(source, buffer, sizeof buffer)) != 0;) {
        ok = got > 0;
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t wrote =
                ::write(destination, buffer + done, static_cast<size_t>(got - done));
            ok = wrote > 0;
            done += wrote;
        }
    }
    ::close(source);
    // A failed close may mean data that never reached the medium.
    ok = ::close(destination) == 0 && ok;
    // A copy that failed half-way must not leave a truncated file behind.
    if (!ok)
        ::unlink(Destination.c_str());
    return ok;
}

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
        struct stat st {};
        if (prefix.size() > start) {
            if (::lstat(prefix.c_str(), &st) != 0)
                return {};
            if (S_ISLNK(st.st_mode))
                return prefix;
        }
        if (end == std::string::npos)
            return {};
    }
}

bool IsPlainFile(const std::string& FileName) {
    struct stat st {};
    return !FileName.empty() && ::lstat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileExistsNoCase(const std::string& Root, std::string_view RelativePath) {
    return FileExists(ResolvePathNoCase(Root, RelativePath));
}

bool FileExists(const std::string& FileName) {
    struct stat st {};
    return !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& Folder) {
    struct stat st {};
    return !Folder.empty() && ::stat(Folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& Folder) {
    std::error_code ec;
    fs::create_directories(Folder, ec);
    return DirectoryExists(Folder);
}

} // namespace pelto
