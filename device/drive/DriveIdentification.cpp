#include "device/drive/DriveIdentification.h"

#include "device/DeviceNames.h"
#include "device/VersionInfo.h"
#include "device/platform/RemovableMedia.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Utf8Path.h"
#include "foundation/VersionText.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

namespace pelto {
namespace {

// A drive letter's root as Windows gives it ("E:\").
bool IsLetterRoot(std::string_view Root) {
    return Root.size() == 3 && Root[1] == ':' && Root[2] == '\\';
}

std::string WithTrailingSlash(std::string root) {
    if ((root.empty() || root.back() != '/') && !IsLetterRoot(root))
        root += '/';
    return root;
}

// A device file on a drive: one-letter drives keep the letter form; local folders are
// searched without regard to case, as a FAT medium would be.
std::string DeviceFilePath(const std::string& Drive, std::string_view Relative) {
    if (Drive.size() <= 1)
        return DrivePath(Relative, Drive);
    return ResolvePathNoCase(Drive, Relative);
}

// A file of the device itself: a link on a device could point anywhere on this computer.
// Link names the link on its way, when that is why it is not.
bool IsDeviceFile(const std::string& Root, const std::string& Path, std::string& Link) {
    Link.clear();
    if (Root.size() <= 2)
        return FileExists(Path);
    Link = FindLinkBelow(Root, Path);
    return Link.empty() && IsPlainFile(Path);
}

std::vector<std::string> FoldersFromEnvironment() {
    std::vector<std::string> folders = ConfiguredDriveFolders();
    std::erase_if(folders, [](const std::string& folder) { return !DirectoryExists(folder); });
    return folders;
}

} // namespace

std::vector<std::string> ConfiguredDriveFolders() {
    std::vector<std::string> folders;
    const char* value = std::getenv("PELTO_DRIVES");
    if (!value)
        return folders;
    std::string list = value;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        // A relative name would be taken for a drive letter ("E") or for the device on
        // ActiveSync ("0"), and would follow the current folder.
        std::string folder = DrivePlaceOfFolder(list.substr(start, end - start));
        if (!folder.empty())
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

std::string DrivePlaceOfFolder(const std::string& Folder) {
    if (Folder.empty())
        return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(Folder), error);
    if (error)
        return {};
    return DriveLetterOfRoot(Utf8FromPath(absolute.lexically_normal()));
}

bool SystemMediaWanted() {
    const char* value = std::getenv("PELTO_SYSTEM_MEDIA");
    return !value || std::string_view(value) != "0";
}

std::vector<std::string> GetRemovableDrives() {
    std::vector<std::string> roots;
    auto add = [&roots](const std::string& folder) {
        std::string root = WithTrailingSlash(folder);
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(std::move(root));
    };
    if (SystemMediaWanted())
        for (const std::string& mountPoint : platform::ListRemovableMountPoints())
            add(mountPoint);
    for (const std::string& folder : FoldersFromEnvironment())
        add(folder);
    return roots;
}

bool IsDriveMounted(const std::string& Drive) {
    return DirectoryExists(Drive) && platform::VolumeAnswers(Drive);
}

std::vector<std::string> FindPeltoDrives(int WaitMs) {
    std::vector<std::string> result;
    for (const std::string& root : GetRemovableDrives()) {
        int remaining = WaitMs;
        while (!IsDriveMounted(root) && remaining > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            remaining -= 100;
        }
        if (HoldsPelto(root))
            result.push_back(root);
    }
    return result;
}

bool HoldsPelto(const std::string& Root) {
    const std::string root = WithTrailingSlash(Root);
    std::string link;
    if (IsDeviceFile(root, GetNavFilePath(root), link) &&
        IsDeviceFile(root, GetExecutablePath(root), link))
        return true;
    // A drive without the device's files is no Pelto and says nothing; one whose files are
    // reached through a link would look like one, so the log tells why it is not.
    if (!link.empty())
        WriteLog(Format("%s is not taken for a Pelto: %s is a symbolic link",
                        DriveLetterOfRoot(root), link));
    return false;
}

bool IsDeviceExecutablePresent(const std::string& Drive) {
    std::string link;
    return IsDeviceFile(WithTrailingSlash(Drive), GetExecutablePath(Drive), link);
}

std::string GetNavFilePath(const std::string& Drive) {
    return DeviceFilePath(Drive, MarkerName);
}

std::string GetExecutablePath(const std::string& Drive) {
    return DeviceFilePath(Drive, ExecutablePath);
}

std::string DriveLetterOfRoot(const std::string& Root) {
    // The device of a drive letter is named by its letter alone, as in the design.
    if (IsLetterRoot(Root))
        return Root.substr(0, 1);
    std::string letter = Root;
    // A mount point is a local path: a label's trailing backslash stays part of it.
    while (letter.size() > 1 && letter.back() == '/')
        letter.pop_back();
    return letter;
}

void IdentifyPeltoDrives(std::vector<TPeltoInfo*>& Devices) {
    const std::vector<std::string> roots = FindPeltoDrives(1000);
    WriteLog(lcConThrd, Format("Found %d Pelto drives", static_cast<int>(roots.size())));
    for (const std::string& root : roots) {
        const std::string path = GetExecutablePath(root);
        double version = 0;
        TPeltoType kind = otUnknown;
        if (!FileExists(path)) {
            WriteLog(lcConThrd, Format("Executable %s not found", path));
        } else if (ReadFileVersionInfo(path, version, kind)) {
            auto* device = new TPeltoInfo;
            device->SoftwareType = kind;
            device->SoftwareVersion = version;
            device->DriveLetter = DriveLetterOfRoot(root);
            Devices.push_back(device);
            WriteLog(lcConThrd, Format("\"%s\" version %s confirmed", device->GetName(),
                                       FormatVersion(version)));
        } else {
            WriteLog(lcConThrd, Format("Version in %s not found", path));
        }
    }
}

} // namespace pelto
