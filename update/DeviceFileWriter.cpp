/*
 * Replaces a file on a device so that its final name appears only once the content is complete.
 * WriteDeviceFile lets the caller's Copy fill a temporary file beside the destination, flushes
 * that to the medium and then renames it. Leftovers of interrupted writes are swept from the
 * folder first, and a shared set of paths in progress keeps the sweep away from files other
 * threads are still writing.
 */
#include "update/DeviceFileWriter.h"

#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "update/platform/DurableFile.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace pelto {
namespace {

// Temporary files being written right now, by any thread of this process.
std::mutex activeLock;
// Guarded by activeLock. Paths are compared as text, so one file spelled in two ways counts as
// two.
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

std::string FolderOf(const std::string& FileName) {
    const size_t slash = FileName.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : FileName.substr(0, slash);
}

// Cleanup only: an error is dropped so that it cannot replace the failure being reported.
void RemoveQuietly(const std::string& FileName) {
    std::error_code error;
    fs::remove(FileName, error);
}

} // namespace

void RemovePartialFiles(const std::string& Folder) {
    for (const std::string& file : ListFiles(Folder, std::string("*") + PartialFileSuffix)) {
        std::error_code error;
        if (fs::is_regular_file(file, error) && !IsActive(file))
            RemoveQuietly(file);
    }
}

bool WriteDeviceFile(const std::string& Destination,
                     const std::function<bool(const std::string& Temporary)>& Copy) {
    RemovePartialFiles(FolderOf(Destination));
    const std::string temporary = Destination + PartialFileSuffix;
    // Registered before Copy creates the file and released on every way out, including an
    // exception from Copy.
    const TActiveWrite registration(temporary);
    if (!Copy(temporary)) {
        RemoveQuietly(temporary);
        return false;
    }
    // The flush has to precede the rename, or a pulled medium could keep the new name with
    // incomplete content.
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
