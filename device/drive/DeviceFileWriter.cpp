#include "device/drive/DeviceFileWriter.h"

#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Utf8Path.h"
#include "foundation/platform/DurableFile.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace pelto {
namespace {

// Temporary files being written right now, by any thread of this process.
std::mutex activeLock;
std::set<std::string> active;

class TActiveWrite {
  public:
    explicit TActiveWrite(std::string Path) : FPath(std::move(Path)) {
        std::lock_guard guard(activeLock);
        active.insert(FPath);
    }
    ~TActiveWrite() {
        std::lock_guard guard(activeLock);
        active.erase(FPath);
    }
    TActiveWrite(const TActiveWrite&) = delete;
    TActiveWrite& operator=(const TActiveWrite&) = delete;

  private:
    std::string FPath;
};

bool IsActive(const std::string& Path) {
    std::lock_guard guard(activeLock);
    return active.count(Path) != 0;
}

// Windows names its folders with either separator ("E:\Radar\x"), and a drive's root keeps
// its own ("E:\", as "E:" is the drive's current folder); elsewhere a backslash is part of a
// name.
constexpr bool WindowsPaths = std::filesystem::path::preferred_separator != '/';

std::string FolderOf(const std::string& FileName) {
    const size_t slash = FileName.find_last_of(WindowsPaths ? "/\\" : "/");
    if (WindowsPaths && slash != std::string::npos && slash > 0 && FileName[slash - 1] == ':')
        return FileName.substr(0, slash + 1);
    return slash == std::string::npos ? std::string(".") : FileName.substr(0, slash);
}

// Only a file of ours: a link or a folder under that name is left alone.
void RemoveQuietly(const std::string& FileName) {
    std::error_code error;
    if (IsPlainFile(FileName))
        fs::remove(PathFromUtf8(FileName), error);
}

bool Exists(const std::string& Path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(PathFromUtf8(Path), error));
}

} // namespace

void RemovePartialFiles(const std::string& Folder) {
    for (const std::string& file : ListFiles(Folder, std::string("*") + PartialFileSuffix))
        if (!IsActive(file))
            RemoveQuietly(file);
}

bool WriteDeviceFile(const std::string& Destination,
                     const std::function<bool(const std::string& Temporary)>& Copy) {
    RemovePartialFiles(FolderOf(Destination));
    const std::string temporary = Destination + PartialFileSuffix;
    // A link (or anything else) under the temporary name would be written through.
    if (Exists(temporary)) {
        WriteLog(Format("%s is in the way; not written", temporary));
        return false;
    }
    const TActiveWrite registration(temporary);
    if (!Copy(temporary)) {
        RemoveQuietly(temporary);
        return false;
    }
    if (!platform::FlushFileToMedium(temporary)) {
        WriteLog(Format("Flush (%s) failed", temporary));
        RemoveQuietly(temporary);
        return false;
    }
    if (!platform::ReplaceFileDurably(temporary, Destination)) {
        WriteLog(Format("Rename (%s) to (%s) failed", temporary, Destination));
        RemoveQuietly(temporary);
        return false;
    }
    return true;
}

} // namespace pelto
