#pragma once

#include "tests/support/RunTool.h"

#include <map>
#include <string>
#include <vector>

namespace pelto::test {

// A Wine prefix of a test's own, in Folder/prefix: copied from the build's template (made
// once), with a server of its own that ends with this object. Wine sees neither the
// machine's home nor its media; what the test maps or sets is all it has besides the prefix.
class WinePrefix {
  public:
    explicit WinePrefix(const std::string& Folder);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    const std::string& Path() const { return FPath; }
    // The Linux folder that the Windows path C:\ is.
    std::string DriveC() const { return FPath + "/drive_c"; }

    // Makes drive Letter (A to Y) the folder Folder; returns its root, such as "E:\".
    std::string MapDrive(char Letter, const std::string& Folder);
    // Makes Name the user of the prefix: %USERNAME%, the profile C:\users\Name and its
    // %APPDATA% and %LOCALAPPDATA%, in the environment and as the user's shell folders.
    void SetUser(const std::string& Name);
    // Moves the user's %APPDATA% and %LOCALAPPDATA% to two Windows folders (made here).
    void SetAppData(const std::string& Roaming, const std::string& Local);

    // The Linux path of a Windows path from a drive's root (C:\..., or a mapped drive's).
    std::string LinuxPathOf(const std::string& WindowsPath) const;

    // What starts a Windows program in this prefix: the environment to add to the caller's,
    // and the command line (the program's path, Linux or Windows, first).
    std::map<std::string, std::string> Environment() const;
    std::vector<std::string> Command(const std::vector<std::string>& Arguments) const;
    // Runs a Windows program to its end; its standard output and error together.
    ToolResult Run(const std::vector<std::string>& Arguments) const;

    // Whether the prefix's server is running.
    bool ServerRunning() const;

  private:
    struct RegistryValue {
        std::string Key, Name, Data;
    };
    void SetValues(const std::vector<RegistryValue>& Values) const;

    std::string FPath;
};

// Whether a Wine server runs for the prefix at Path.
bool WineServerRunning(const std::string& Path);

// The Windows form of a Linux path, through the prefix's drive Z: (the Linux root).
std::string WindowsPathOf(const std::string& LinuxPath);

} // namespace pelto::test
