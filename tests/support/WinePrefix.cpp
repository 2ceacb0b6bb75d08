/*
 * Builds shell command lines that run Windows programs in a Wine prefix, and edits that prefix
 * through its registry and its dosdevices links. Run is the centre: it joins Environment and
 * Command into one quoted line for RunTool, and the constructor and SetValues go through it.
 * SetUser and SetAppData write registry values, then make the folders on the Linux side through
 * LinuxPathOf, so a drive they name must be mapped first. WineServerRunning starts nothing and
 * looks at the server's lock instead.
 */
#include "tests/support/WinePrefix.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto::test {
namespace fs = std::filesystem;

namespace {

// Makes one shell word of Word. Inside single quotes the shell takes everything literally except
// the quote itself, so that one is closed, escaped and reopened: it's becomes 'it'\''s'. An empty
// Word gives '' and still counts as an argument.
std::string Quoted(const std::string& Word) {
    std::string quoted = "'";
    for (char c : Word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Joined(const std::vector<std::string>& Words) {
    std::string line;
    for (const auto& word : Words)
        line += (line.empty() ? "" : " ") + Quoted(word);
    return line;
}

// The folder Wine keeps a prefix's server socket in: named in the prefix's "wineserver" file
// by Debian's build, /tmp/.wine-<uid> by Wine's own.
std::string ServerFolder(const std::string& Prefix) {
    // The folder's name holds the prefix's device and inode numbers in hex, so the prefix must
    // exist; otherwise the result is empty. Device 0x801 and inode 0x1a2b give /server-801-1a2b.
    struct stat info {};
    if (::stat(Prefix.c_str(), &info) != 0)
        return {};
    std::string base = "/tmp/.wine-" + std::to_string(::getuid());
    std::ifstream named(Prefix + "/wineserver");
    if (std::string name; std::getline(named, name) && !name.empty())
        base = "/tmp/" + name;
    // Two 64-bit numbers take at most 16 hex digits each, 42 bytes with the fixed text and the
    // final zero.
    char leaf[64];
    std::snprintf(leaf, sizeof leaf, "/server-%llx-%llx",
                  static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return base + leaf;
}

const std::string Volatile = "HKCU\\Volatile Environment";

} // namespace

// A relative path is taken from the current folder, and dots are resolved in the text alone,
// without following links: /tmp/a/../b becomes Z:\tmp\b.
std::string WindowsPathOf(const std::string& LinuxPath) {
    std::string path = "Z:" + fs::absolute(LinuxPath).lexically_normal().string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

WinePrefix::WinePrefix(const std::string& Folder) : FPath(Folder + "/prefix") {
    // Copies the template, starts the server and its services with their output on /dev/null.
    const ToolResult made = Run({"cmd", "/c", "exit", "0"});
    if (!made.Ok())
        throw std::runtime_error("the Wine prefix " + FPath + " could not be made: " + made.Output);
}

// The second command waits until the server has ended, so its files are no longer in use when the
// caller removes the folder. The semicolon lets the wait run even if -k fails.
WinePrefix::~WinePrefix() {
    RunTool("WINEPREFIX=" + Quoted(FPath) +
            " wineserver -k >/dev/null 2>&1 </dev/null; WINEPREFIX=" + Quoted(FPath) +
            " wineserver -w >/dev/null 2>&1 </dev/null");
}

std::string WinePrefix::MapDrive(char Letter, const std::string& Folder) {
    // Z is left out because WindowsPathOf relies on it being the Linux root. Lower-case letters
    // are refused too.
    if (Letter < 'A' || Letter > 'Y')
        throw std::invalid_argument("no drive letter for a test: " + std::string(1, Letter));
    const fs::path link = fs::path(FPath) / "dosdevices" /
                          (std::string(1, static_cast<char>(Letter - 'A' + 'a')) + ":");
    // Creating a link fails where one exists, so an earlier mapping goes first; this removes the
    // link, not the folder behind it. The new target is made absolute because a relative one would
    // be resolved from dosdevices.
    fs::remove(link);
    fs::create_directory_symlink(fs::absolute(Folder), link);
    return std::string(1, Letter) + ":\\";
}

void WinePrefix::SetUser(const std::string& Name) {
    const std::string profile = "C:\\users\\" + Name;
    SetValues({{Volatile, "USERNAME", Name},
               {Volatile, "USERPROFILE", profile},
               {Volatile, "HOMEPATH", profile.substr(2)}});
    SetAppData(profile + "\\AppData\\Roaming", profile + "\\AppData\\Local");
}

// Both paths must start at a drive's root. LinuxPathOf throws for others, but only after the
// registry values have been written.
void WinePrefix::SetAppData(const std::string& Roaming, const std::string& Local) {
    const std::string shell = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
    SetValues({{Volatile, "APPDATA", Roaming},
               {Volatile, "LOCALAPPDATA", Local},
               {shell + "User Shell Folders", "AppData", Roaming},
               {shell + "User Shell Folders", "Local AppData", Local},
               {shell + "Shell Folders", "AppData", Roaming},
               {shell + "Shell Folders", "Local AppData", Local}});
    for (const std::string& folder : {Roaming, Local})
        fs::create_directories(LinuxPathOf(folder));
}

std::string WinePrefix::LinuxPathOf(const std::string& WindowsPath) const {
    if (WindowsPath.size() < 3 || WindowsPath[1] != ':' || WindowsPath[2] != '\\')
        throw std::invalid_argument("not a Windows path from a drive's root: " + WindowsPath);
    std::string rest = WindowsPath.substr(3);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(WindowsPath[0])));
    return FPath + "/dosdevices/" + drive + ":/" + rest;
}

// Runs one reg process per value and stops at the first that fails, leaving the earlier ones set.
// /f overwrites without the question that nobody could answer, as Run gives no input.
void WinePrefix::SetValues(const std::vector<RegistryValue>& Values) const {
    for (const auto& value : Values) {
        const ToolResult set =
            Run({"reg", "add", value.Key, "/v", value.Name, "/d", value.Data, "/f"});
        if (!set.Ok())
            throw std::runtime_error(value.Key + "\\" + value.Name +
                                     " could not be set: " + set.Output);
    }
}

std::map<std::string, std::string> WinePrefix::Environment() const {
    // Wine reads its command line and file names in the locale's character set.
    return {
        {"WINEPREFIX", FPath}, {"PELTO_WINE_TEMPLATE", PELTO_WINE_TEMPLATE}, {"LC_ALL", "C.UTF-8"}};
}

std::vector<std::string> WinePrefix::Command(const std::vector<std::string>& Arguments) const {
    std::vector<std::string> command{PELTO_WINE_RUN};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    return command;
}

// The values and arguments are quoted here, so callers pass them raw. Input comes from /dev/null,
// so a program that reads it gets the end of file instead of waiting.
ToolResult WinePrefix::Run(const std::vector<std::string>& Arguments) const {
    std::string line = "env";
    for (const auto& [name, value] : Environment())
        line += " " + name + "=" + Quoted(value);
    return RunTool(line + " " + Joined(Command(Arguments)) + " </dev/null");
}

bool WinePrefix::ServerRunning() const {
    return WineServerRunning(FPath);
}

bool WineServerRunning(const std::string& Path) {
    // The server holds a write lock on its folder's lock file for as long as it runs.
    const int fd = ::open((ServerFolder(Path) + "/lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // F_GETLK takes no lock: it asks whether a write lock would be blocked, and sets l_type to
    // F_UNLCK if not. The zeroed l_len makes the question cover the whole file.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace pelto::test
