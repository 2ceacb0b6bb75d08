/*
 * Lists, finds and compares the airspace, map and radar files of a device, through the
 * TDeviceStorage that OpenDeviceStorage picks for the drive. The listings run inside InSession,
 * which gives an empty list when no session opens, so an empty result does not prove an empty
 * folder. The name helpers work on text alone and compare by the last path part, so local paths
 * and device paths can be matched with each other. Listed entries keep their full path, from which
 * DeleteOlderAirspaces later finds the storage to delete them with.
 */
#include "device/DeviceContent.h"

#include "device/DeviceNames.h"
#include "device/DeviceStorage.h"
#include "foundation/AsciiCase.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace pelto {
namespace {

// Both sides are folded, so names that differ only in case rank as equal; a name that is the
// beginning of a longer one sorts before it.
bool LessNoCase(std::string_view A, std::string_view B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        return LowerAscii(X) < LowerAscii(Y);
    });
}

// Runs Use on the device's storage inside a session of its own (nested in one the caller
// may hold); nothing when the device does not answer.
std::vector<std::string>
InSession(const std::string& Drive,
          const std::function<std::vector<std::string>(TDeviceStorage&)>& Use) {
    // Declared before the session, so that the session ends while its storage still exists.
    const auto storage = OpenDeviceStorage(Drive);
    const auto session = storage->OpenSession();
    return session ? Use(*storage) : std::vector<std::string>();
}

// Lists a content folder of the device, making it first when it is missing.
std::vector<std::string> ListDeviceFolder(const std::string& Drive, std::string_view Folder,
                                          const std::string& Mask) {
    return InSession(Drive, [&](TDeviceStorage& Storage) {
        // The outcome can be ignored: List returns nothing for a folder that is still missing.
        Storage.MakeFolder(Folder);
        return Storage.List(Folder, Mask);
    });
}

} // namespace

std::string_view FileNamePart(std::string_view Path) {
    const size_t slash = Path.find_last_of("/\\");
    // Either separator counts: "Radar\20240501.fln" gives "20240501.fln", and a path that ends in
    // a separator gives an empty name.
    return slash == std::string_view::npos ? Path : Path.substr(slash + 1);
}

bool SameFileName(std::string_view A, std::string_view B) {
    return SameTextAscii(FileNamePart(A), FileNamePart(B));
}

std::string AirspaceRegionKey(std::string_view Path) {
    const std::string_view name = FileNamePart(Path);
    // A name of 19 characters keeps its first 4 as the region; one of exactly 15 has nothing left
    // and gives the empty key.
    return name.size() > 15 ? std::string(name.substr(0, name.size() - 15)) : std::string();
}

int64_t FlarmFileNumber(std::string_view Name) {
    const std::string_view digits = Name.substr(0, std::min<size_t>(8, Name.size()));
    int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character that is no digit, so the end must be checked too:
    // "2024A501" would otherwise pass as 2024. Empty text is an error and also gives 0.
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return number;
}

bool IsCountingFlarmFile(std::string_view Name) {
    return Name.size() == 12 && FlarmFileNumber(Name) != 0;
}

std::string DeviceFilePath(const std::string& Drive, std::string_view Relative) {
    // A single character is a drive letter, which DrivePath turns into a path; anything longer is
    // taken as the root folder itself.
    if (Drive.size() == 1)
        return DrivePath(Relative, Drive);
    std::string path = ResolvePathNoCase(Drive, Relative);
    // A link would carry writes and deletions to wherever it points, off the device.
    if (const std::string link = FindLinkBelow(Drive, path); !link.empty()) {
        WriteLog(Format("%s is a symbolic link; not followed", link));
        throw std::runtime_error(link + " is a symbolic link");
    }
    return path;
}

bool DriveRootExists(const std::string& Drive) {
    return DirectoryExists(DrivePath("", Drive));
}

std::string GetDeviceAirspaceFolder(const std::string& Drive) {
    return OpenDeviceStorage(Drive)->PathOf(AirspaceFolder);
}

std::vector<std::string> GetDeviceAirspaceFiles(const std::string& Drive) {
    return ListDeviceFolder(Drive, AirspaceFolder, "*.*");
}

std::vector<std::string> GetDeviceMapFiles(const std::string& Drive) {
    return ListDeviceFolder(Drive, MapsFolder, "*.cit");
}

std::vector<std::string> GetDeviceFlarmFiles(const std::string& Drive) {
    // A session of its own, so that a device that already holds the newest file is not
    // offered it again when the caller holds none.
    return InSession(Drive, [](TDeviceStorage& Storage) {
        std::vector<std::string> listed = Storage.List(RadarFolder, "*.fln");
        Storage.MakeFolder(RadarFolder);
        return listed;
    });
}

std::string NewestFlarmFile(const std::vector<std::string>& Files) {
    std::vector<std::string_view> counting;
    for (const std::string& file : Files)
        if (IsCountingFlarmFile(FileNamePart(file)))
            counting.push_back(FileNamePart(file));
    if (counting.empty())
        return {};
    // Counting names all have 12 characters with the number in front, so zero-padded numbers rank
    // as text just as by value: "00000200.fln" beats "00000123.fln". The views point into Files,
    // hence the copy.
    return std::string(*std::max_element(counting.begin(), counting.end(), LessNoCase));
}

std::string GetDeviceLatestFlarmFile(const std::string& Drive) {
    return NewestFlarmFile(GetDeviceFlarmFiles(Drive));
}

bool DeviceFileExists(const std::string& Drive, std::string_view Relative) {
    const auto storage = OpenDeviceStorage(Drive);
    const auto session = storage->OpenSession();
    // False also when the device does not answer, so it is no proof that the file is missing.
    return session && storage->Exists(Relative);
}

int64_t GetDeviceTotalSpace(const std::string& Drive) {
    return OpenDeviceStorage(Drive)->TotalSize();
}

std::vector<std::string> GetMissingFiles(const std::vector<std::string>& Latest,
                                         const std::vector<std::string>& Present) {
    std::vector<std::string> missing;
    for (const std::string& entry : Latest) {
        // Compares name parts only, so the folders of the two lists may differ; a name repeated in
        // Latest is returned as often as it occurs there.
        const bool present = std::any_of(Present.begin(), Present.end(), [&](const auto& file) {
            return SameFileName(entry, file);
        });
        if (!present)
            missing.push_back(entry);
    }
    return missing;
}

std::vector<std::string> GetOlderAirspaces(const std::vector<std::string>& NewFiles,
                                           const std::vector<std::string>& DeviceFiles) {
    std::vector<std::string> older;
    for (const std::string& file : DeviceFiles) {
        const std::string key = AirspaceRegionKey(file);
        // A name too short to carry a region must not match every other short name.
        if (key.empty())
            continue;
        // A file of the same name is the new one, already in place.
        const bool isOlder = std::any_of(NewFiles.begin(), NewFiles.end(), [&](const auto& entry) {
            // With a new "Alps" file dated 20240501, a device file of region "ALPS" with another
            // date is older, while one with the same full name stays. A new name too short for a
            // region has an empty key and matches nothing here.
            return SameTextAscii(AirspaceRegionKey(entry), key) && !SameFileName(entry, file);
        });
        if (isOlder)
            older.push_back(file);
    }
    return older;
}

void DeleteOlderAirspaces(const std::vector<std::string>& NewFiles,
                          const std::vector<std::string>& DeviceFiles) {
    // The storage is chosen for each entry from its path, so no drive has to be passed in. A
    // failed deletion does not stop the rest.
    for (const std::string& file : GetOlderAirspaces(NewFiles, DeviceFiles))
        DeviceStorageOfEntry(file)->Delete(file);
}

} // namespace pelto
